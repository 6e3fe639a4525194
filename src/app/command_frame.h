#pragma once
// Building command rows from handlers. The handler's signature says what the command
// takes, in this order: a TaskContext& (asynchronous commands only), an AppHandle (the
// application handle), a const AppState&, then its JSON arguments, one key per
// argument:
//
//   command("get_media_items", &commands::get_media_items, "offset", "limit", "sortBy",
//           "ascending")
//   task_command("face_index_media", JoinFailureText::kNamed, &commands::face_index_media,
//                "mediaId", "frameSecs", "mergeWithExisting")
//
// A handler returns Result<T>. An argument of type std::optional<T> is optional. A task's
// join-failure text is "NAME worker failed: DESCRIPTION" or the runtime's description
// alone.
//
// The frame, for each call: the state (rejected with the state text when none is
// registered), then each argument in order (the first that cannot be read rejects the
// call and the handler does not run), then the handler; its value answers as JSON, its
// error as its plain text. A panic in a sync row goes to the panic hook and is answered
// "command NAME panicked: MESSAGE" (the catalogue it held is taken back by its next
// user, what it left unfinished rolled back); a panic in a task goes to the hook and is
// answered with the task's join-failure text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/argument_reader.h"
#include "app/command_row.h"
#include "base/json_shape.h"
#include "base/panic.h"
#include "commands/task_context.h"

namespace sorvi::app {

enum class JoinFailureText {
  kNamed,  // "NAME worker failed: DESCRIPTION"
  kBare,   // the runtime's description alone
};

namespace frame_detail {

template <std::size_t N, class T, class... P>
inline constexpr bool kNthIs = false;
template <std::size_t N, class T, class First, class... Rest>
inline constexpr bool kNthIs<N, T, First, Rest...> =
    N == 0 ? std::is_same_v<std::remove_cvref_t<First>, T> : kNthIs<N - 1, T, Rest...>;

// The parameters after the first N, as the values the frame reads.
template <std::size_t N, class... P>
struct DropFront {
  using type = std::tuple<std::remove_cvref_t<P>...>;
};
template <std::size_t N, class First, class... Rest>
  requires(N > 0)
struct DropFront<N, First, Rest...> : DropFront<N - 1, Rest...> {};

template <class R>
inline constexpr bool kIsResult = false;
template <class T>
inline constexpr bool kIsResult<Result<T>> = true;

// What a handler's signature says about its command.
template <class Handler>
struct HandlerShape;
template <class R, class... P>
struct HandlerShape<R (*)(P...)> {
  static_assert(kIsResult<R>, "a handler returns Result<T>");
  using Return = R;
  static constexpr bool kIsTask = kNthIs<0, commands::TaskContext, P...>;
  static constexpr bool kTakesApp = kNthIs<kIsTask, AppHandle, P...>;
  static constexpr bool kTakesState = kNthIs<kIsTask + kTakesApp, AppState, P...>;
  // The JSON arguments: the parameters after the context, the handle and the state.
  using Arguments = typename DropFront<kIsTask + kTakesApp + kTakesState, P...>::type;
  static constexpr std::size_t kArgumentCount = std::tuple_size_v<Arguments>;
};

template <class Arguments, std::size_t N, std::size_t... I>
Result<Arguments> read_arguments(std::string_view command, const std::array<std::string, N>& keys,
                                 const std::optional<Json>& json, std::index_sequence<I...>) {
  Arguments values;
  std::optional<AppError> failure;
  [[maybe_unused]] auto read_one = [&]<std::size_t K>() {
    using T = std::tuple_element_t<K, Arguments>;
    Result<T> value = read_argument<T>(command, keys[K], json);
    if (!value) {
      failure = std::move(value.error());
      return false;
    }
    std::get<K>(values) = std::move(*value);
    return true;
  };
  // Left to right, stopping at the first argument that cannot be read.
  static_cast<void>((read_one.template operator()<I>() && ...));
  if (failure) return fail(std::move(*failure));
  return values;
}

// Takes the inputs the handler declares and calls it (a task handler with `task`): what
// the handler returns, or the error that rejects the call before it runs.
template <class Handler, std::size_t N>
typename HandlerShape<Handler>::Return take_inputs_and_call(Handler handler,
                                                            std::string_view command,
                                                            const std::array<std::string, N>& keys,
                                                            const CommandContext& context,
                                                            const std::optional<Json>& json,
                                                            commands::TaskContext* task = nullptr) {
  using Shape = HandlerShape<Handler>;
  using Arguments = typename Shape::Arguments;
  if constexpr (Shape::kTakesState) {
    if (!context.state) return fail(state_not_managed_error(command));
  }
  Result<Arguments> arguments =
      read_arguments<Arguments>(command, keys, json, std::make_index_sequence<N>{});
  if (!arguments) return std::unexpected(std::move(arguments.error()));
  // The inputs before the JSON arguments, in the handler's order.
  auto leading = [&] {
    auto with_task = [&] {
      if constexpr (Shape::kIsTask) {
        return std::tuple<commands::TaskContext&>(*task);
      } else {
        return std::tuple<>();
      }
    };
    auto with_app = [&] {
      if constexpr (Shape::kTakesApp) {
        return std::tuple<const AppHandle&>(context.app);
      } else {
        return std::tuple<>();
      }
    };
    auto with_state = [&] {
      if constexpr (Shape::kTakesState) {
        return std::tuple<const AppState&>(*context.state);
      } else {
        return std::tuple<>();
      }
    };
    return std::tuple_cat(with_task(), with_app(), with_state());
  };
  return std::apply(handler, std::tuple_cat(leading(), std::move(*arguments)));
}

// The row without its frame: name, mode, inputs.
template <class Handler, std::size_t N>
CommandRow describe_row(std::string name, const std::array<std::string, N>& keys) {
  using Shape = HandlerShape<Handler>;
  CommandRow row;
  row.name = std::move(name);
  row.mode = Shape::kIsTask ? CommandMode::kAsync : CommandMode::kSync;
  row.takes_app = Shape::kTakesApp;
  row.takes_state = Shape::kTakesState;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (row.arguments.push_back(
         {keys[I], kIsOptionalArgument<std::tuple_element_t<I, typename Shape::Arguments>>}),
     ...);
  }(std::make_index_sequence<N>{});
  row.wire_shape = [](WireRecordCatalog& catalog) {
    CommandWireShape shape;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (shape.argument_kinds.push_back(
           json_kind<std::tuple_element_t<I, typename Shape::Arguments>>(catalog)),
       ...);
    }(std::make_index_sequence<N>{});
    using Value = typename Shape::Return::value_type;
    if constexpr (std::is_void_v<Value>) {
      shape.answer_kind = "null";
    } else {
      shape.answer_kind = json_kind<Value>(catalog);
    }
    return shape;
  };
  return row;
}

// Runs `body`, which returns the call's answer, as a panic boundary, and answers the
// call exactly once: with that answer, or with `panic_text(panic)` when it panicked.
template <class Body, class PanicText>
void answer_within_boundary(CallAnswer& answer, Body body, PanicText panic_text) {
  bool answered = false;
  const std::optional<PanicInfo> panic = run_catching_panic([&] {
    commands::CommandAnswer reply = body();
    answered = true;  // before answering: a panic in the door's reply must not answer twice
    answer(std::move(reply));
  });
  if (panic && !answered) answer(std::unexpected(commands::Refusal{panic_text(*panic), {}}));
}

std::string sync_panic_text(std::string_view command, const PanicInfo& panic);

std::string join_failure_text(JoinFailureText form, std::string_view command,
                              std::string_view description);

}  // namespace frame_detail

// A synchronous command.
template <class Handler, class... Keys>
CommandRow command(std::string name, Handler handler, Keys... key_list) {
  using Shape = frame_detail::HandlerShape<Handler>;
  static_assert(!Shape::kIsTask, "a handler taking a TaskContext is registered with task_command");
  static_assert(Shape::kArgumentCount == sizeof...(Keys), "one key per JSON argument");
  const std::array<std::string, sizeof...(Keys)> keys{std::string(key_list)...};
  CommandRow row = frame_detail::describe_row<Handler>(std::move(name), keys);
  row.run = [name = row.name, keys, handler](const CommandContext& context,
                                             const std::optional<Json>& json, CallAnswer answer) {
    frame_detail::answer_within_boundary(
        answer,
        [&] {
          return commands::encode_answer(
              frame_detail::take_inputs_and_call(handler, name, keys, context, json));
        },
        [&](const PanicInfo& panic) { return frame_detail::sync_panic_text(name, panic); });
  };
  return row;
}

// A synchronous command that only reads the catalogue, through
// commands::with_catalog_reading or commands::remembered: it runs beside other reads,
// after the commands that may write sent before it (dispatcher.h). A handler that
// wrote through the outer lock would still be safe, only not kept in order with reads.
template <class Handler, class... Keys>
CommandRow read_command(std::string name, Handler handler, Keys... key_list) {
  CommandRow row = command(std::move(name), handler, key_list...);
  row.mode = CommandMode::kRead;
  return row;
}

// The same for a read of much of the library (CommandMode::kFigure).
template <class Handler, class... Keys>
CommandRow figure_command(std::string name, Handler handler, Keys... key_list) {
  CommandRow row = command(std::move(name), handler, key_list...);
  row.mode = CommandMode::kFigure;
  return row;
}

// A command that waits on something slower than the catalogue (CommandMode::kSlow). Its
// handler takes the outer lock, if at all, only for short holds, never while it waits.
template <class Handler, class... Keys>
CommandRow slow_command(std::string name, Handler handler, Keys... key_list) {
  CommandRow row = command(std::move(name), handler, key_list...);
  row.mode = CommandMode::kSlow;
  return row;
}

// An asynchronous command: its whole frame runs as a task on a task thread of the
// runtime.
template <class Handler, class... Keys>
CommandRow task_command(std::string name, JoinFailureText join_failure, Handler handler,
                        Keys... key_list) {
  using Shape = frame_detail::HandlerShape<Handler>;
  static_assert(Shape::kIsTask, "a task handler takes a TaskContext& first");
  static_assert(Shape::kArgumentCount == sizeof...(Keys), "one key per JSON argument");
  const std::array<std::string, sizeof...(Keys)> keys{std::string(key_list)...};
  CommandRow row = frame_detail::describe_row<Handler>(std::move(name), keys);
  row.run = [name = row.name, keys, handler, join_failure](
                const CommandContext& context, const std::optional<Json>& json, CallAnswer answer) {
    const std::uint64_t task_id = context.runtime->next_task_id();
    auto join_text = [name, join_failure](std::string_view description) {
      return frame_detail::join_failure_text(join_failure, name, description);
    };
    frame_detail::answer_within_boundary(
        answer,
        [&] {
          commands::TaskContext task(*context.runtime, join_text);
          return commands::encode_answer(
              frame_detail::take_inputs_and_call(handler, name, keys, context, json, &task));
        },
        [&](const PanicInfo& panic) {
          return join_text(commands::panicked_task_description(task_id, panic));
        });
  };
  return row;
}

// An asynchronous command that only works a value out (CommandRow::stops_with_caller):
// a caller that stops waiting stops it as it stops a read.
template <class Handler, class... Keys>
CommandRow task_read_command(std::string name, JoinFailureText join_failure, Handler handler,
                             Keys... key_list) {
  CommandRow row = task_command(std::move(name), join_failure, handler, key_list...);
  row.stops_with_caller = true;
  return row;
}

}  // namespace sorvi::app
