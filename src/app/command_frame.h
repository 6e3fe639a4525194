#pragma once
// Building command rows from handlers. The handler's signature says what the command
// takes, in this order: an AppHandle (the application handle), an AppState (by const
// reference for a sync handler, by value for a task), then its JSON arguments, one key
// per argument:
//
//   command("get_media_items", &commands::get_media_items, "offset", "limit", "sortBy",
//           "ascending")
//
// A handler returning Result<T> makes a sync row; one returning CommandTask<T> makes an
// async row (task_command), whose join-failure text is "NAME worker failed: DESCRIPTION"
// or the runtime's description alone. An argument of type std::optional<T> is optional.
//
// The frame, for each call: the state (rejected with the state text when none is
// registered), then each argument in order (the first that cannot be read rejects the
// call and the handler does not run), then the handler; its value answers as JSON, its
// error as its plain text. A panic in a sync row goes to the panic hook and is answered
// "command NAME panicked: MESSAGE" (a lock it held stays poisoned); a panic in a task
// is answered with the task's join-failure text.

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
#include "base/panic.h"
#include "commands/command_task.h"

namespace sorvi::app {

enum class JoinFailureText {
  kNamed,  // "NAME worker failed: DESCRIPTION"
  kBare,   // the runtime's description alone
};

namespace frame_detail {

template <class T, class... P>
inline constexpr bool kFirstIs = false;
template <class T, class First, class... Rest>
inline constexpr bool kFirstIs<T, First, Rest...> = std::is_same_v<std::remove_cvref_t<First>, T>;

template <class T, class... P>
inline constexpr bool kSecondIs = false;
template <class T, class First, class... Rest>
inline constexpr bool kSecondIs<T, First, Rest...> = kFirstIs<T, Rest...>;

// The parameters after the first N, as the values the frame reads.
template <std::size_t N, class... P>
struct DropFront {
  using type = std::tuple<std::remove_cvref_t<P>...>;
};
template <std::size_t N, class First, class... Rest>
  requires(N > 0)
struct DropFront<N, First, Rest...> : DropFront<N - 1, Rest...> {};

template <class R>
inline constexpr bool kIsTask = false;
template <class T>
inline constexpr bool kIsTask<commands::CommandTask<T>> = true;

template <class R>
inline constexpr bool kIsResult = false;
template <class T>
inline constexpr bool kIsResult<Result<T>> = true;

// What a handler's signature says about its command.
template <class Handler>
struct HandlerShape;
template <class R, class... P>
struct HandlerShape<R (*)(P...)> {
  using Return = R;
  static constexpr bool kTakesApp = kFirstIs<AppHandle, P...>;
  static constexpr bool kTakesState =
      kTakesApp ? kSecondIs<AppState, P...> : kFirstIs<AppState, P...>;
  // The JSON arguments: the parameters after the handle and the state.
  using Arguments = typename DropFront<(kTakesApp ? 1 : 0) + (kTakesState ? 1 : 0), P...>::type;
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

// Takes the inputs the handler declares and calls it: what the handler returns, or the
// error that rejects the call before it runs.
template <class Handler, std::size_t N>
std::expected<typename HandlerShape<Handler>::Return, AppError> take_inputs_and_call(
    Handler handler, std::string_view command, const std::array<std::string, N>& keys,
    const CommandContext& context, const std::optional<Json>& json) {
  using Shape = HandlerShape<Handler>;
  using Arguments = typename Shape::Arguments;
  if constexpr (Shape::kTakesState) {
    if (!context.state) return fail(state_not_managed_error(command));
  }
  Result<Arguments> arguments =
      read_arguments<Arguments>(command, keys, json, std::make_index_sequence<N>{});
  if (!arguments) return std::unexpected(std::move(arguments.error()));
  return std::apply(
      [&](auto&&... values) {
        if constexpr (Shape::kTakesApp && Shape::kTakesState) {
          return handler(context.app, *context.state, std::move(values)...);
        } else if constexpr (Shape::kTakesApp) {
          return handler(context.app, std::move(values)...);
        } else if constexpr (Shape::kTakesState) {
          return handler(*context.state, std::move(values)...);
        } else {
          return handler(std::move(values)...);
        }
      },
      std::move(*arguments));
}

// The row without its frame: name, mode, inputs.
template <class Handler, std::size_t N>
CommandRow describe_row(std::string name, const std::array<std::string, N>& keys) {
  using Shape = HandlerShape<Handler>;
  CommandRow row;
  row.name = std::move(name);
  row.mode = kIsTask<typename Shape::Return> ? CommandMode::kAsync : CommandMode::kSync;
  row.takes_app = Shape::kTakesApp;
  row.takes_state = Shape::kTakesState;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (row.arguments.push_back(
         {keys[I], kIsOptionalArgument<std::tuple_element_t<I, typename Shape::Arguments>>}),
     ...);
  }(std::make_index_sequence<N>{});
  return row;
}

std::string sync_panic_text(std::string_view command, const PanicInfo& panic);

std::string join_failure_text(JoinFailureText form, std::string_view command,
                              std::string_view description);

}  // namespace frame_detail

// A synchronous command.
template <class Handler, class... Keys>
CommandRow command(std::string name, Handler handler, Keys... key_list) {
  using Shape = frame_detail::HandlerShape<Handler>;
  static_assert(frame_detail::kIsResult<typename Shape::Return>,
                "a sync handler returns Result<T>; a task is registered with task_command");
  static_assert(Shape::kArgumentCount == sizeof...(Keys), "one key per JSON argument");
  const std::array<std::string, sizeof...(Keys)> keys{std::string(key_list)...};
  CommandRow row = frame_detail::describe_row<Handler>(std::move(name), keys);
  row.run = [name = row.name, keys, handler](const CommandContext& context,
                                              const std::optional<Json>& json, CallAnswer answer) {
    bool answered = false;
    auto answer_once = [&](commands::CommandAnswer reply) {
      if (!std::exchange(answered, true)) answer(std::move(reply));
    };
    const std::optional<PanicInfo> panic = run_catching_panic([&] {
      auto outcome = frame_detail::take_inputs_and_call(handler, name, keys, context, json);
      if (!outcome) {
        answer_once(std::unexpected(outcome.error().plain_text()));
      } else {
        answer_once(commands::encode_answer(*outcome));
      }
    });
    if (panic) answer_once(std::unexpected(frame_detail::sync_panic_text(name, *panic)));
  };
  return row;
}

// An asynchronous command: its whole frame runs as a task on the runtime.
template <class Handler, class... Keys>
CommandRow task_command(std::string name, JoinFailureText join_failure, Handler handler,
                        Keys... key_list) {
  using Shape = frame_detail::HandlerShape<Handler>;
  static_assert(frame_detail::kIsTask<typename Shape::Return>,
                "an async handler returns CommandTask<T>");
  static_assert(Shape::kArgumentCount == sizeof...(Keys), "one key per JSON argument");
  const std::array<std::string, sizeof...(Keys)> keys{std::string(key_list)...};
  CommandRow row = frame_detail::describe_row<Handler>(std::move(name), keys);
  row.run = [name = row.name, keys, handler, join_failure](
                const CommandContext& context, const std::optional<Json>& json, CallAnswer answer) {
    const std::uint64_t task_id = context.runtime->next_task_id();
    auto join_text = [name, join_failure](std::string_view description) {
      return frame_detail::join_failure_text(join_failure, name, description);
    };
    bool handed_over = false;
    const std::optional<PanicInfo> panic = run_catching_panic([&] {
      auto task = frame_detail::take_inputs_and_call(handler, name, keys, context, json);
      handed_over = true;
      if (!task) {
        answer(std::unexpected(task.error().plain_text()));
        return;
      }
      std::move(*task).start({.runtime = context.runtime,
                              .task_id = task_id,
                              .answer = std::move(answer),
                              .join_failure_text = join_text});
    });
    if (panic && !handed_over) {
      answer(std::unexpected(join_text(commands::panicked_task_description(task_id, *panic))));
    }
  };
  return row;
}

}  // namespace sorvi::app
