/*
 * Runs one command against a newly opened application state and turns the outcome into output
 * lines and an exit code. The words are parsed first, then the state, the event sink, the runtime
 * and the dispatcher are built, each needing the ones before it or handed over with them. The
 * command's reply lands in a PendingReply, where the calling thread waits for it; with
 * --wait-event it then waits in the event sink as well. Exit code 0 means success, 1 a failed
 * setup, an unknown command or a failed answer, and 2 wrong usage, arguments that are not JSON, or
 * a timeout.
 */
#include "platform/cli_door.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/app_state_factory.h"
#include "app/async_runtime.h"
#include "platform/data_dir.h"
#include "app/dispatcher.h"
#include "base/dialogs.h"
#include "base/json_codec.h"
#include "base/json_writer.h"
#include "base/recording_event_sink.h"
#include "commands/operation_events.h"

namespace sorvi::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kUsage =
    "usage: sorvi invoke [--data-dir DIR] [--events] [--wait-event NAME] [--timeout-ms N] "
    "COMMAND [ARGS_JSON]";

struct DoorOptions {
  std::optional<std::filesystem::path> data_dir;
  bool print_events = false;
  std::optional<std::string> wait_event;
  std::optional<std::chrono::milliseconds> timeout;
  std::string command;
  std::string arguments_json = "{}";
};

std::optional<DoorOptions> parse_words(std::span<const std::string_view> words) {
  DoorOptions options;
  std::size_t i = 0;
  // Moves i onto the value, and the loop's own step then passes it. The value is taken as it
  // stands: in "--data-dir --events" the folder is named "--events".
  auto value_of_option = [&]() -> std::optional<std::string_view> {
    if (i + 1 >= words.size()) return std::nullopt;
    return words[++i];
  };
  // Options end at the first word without "--", which is the command. A later "--events" is
  // therefore read as the command's arguments, not as an option.
  for (; i < words.size() && words[i].starts_with("--"); ++i) {
    const std::string_view option = words[i];
    if (option == "--events") {
      options.print_events = true;
    } else if (option == "--data-dir") {
      const auto dir = value_of_option();
      if (!dir) return std::nullopt;
      options.data_dir = std::filesystem::path(*dir);
    } else if (option == "--wait-event") {
      const auto name = value_of_option();
      if (!name) return std::nullopt;
      options.wait_event = std::string(*name);
    } else if (option == "--timeout-ms") {
      const auto text = value_of_option();
      if (!text) return std::nullopt;
      std::uint32_t ms = 0;
      const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), ms);
      // The whole word must be a number: "500ms" stops early and is refused, as are a minus sign
      // and a value beyond 32 bits.
      if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
      options.timeout = std::chrono::milliseconds(ms);
    } else {
      return std::nullopt;
    }
  }
  if (i == words.size()) return std::nullopt;
  options.command = std::string(words[i++]);
  if (i < words.size()) options.arguments_json = std::string(words[i++]);
  // A word left over after the arguments is an error, which catches JSON that the shell split at
  // its spaces.
  if (i != words.size()) return std::nullopt;
  return options;
}

// Writes whole lines to one stream from any thread, each flushed at once so that a
// reader sees events as they are emitted.
class LineOutput {
 public:
  explicit LineOutput(std::FILE* stream) : stream_(stream) {}

  void write_line(std::string_view line) {
    // Held across all three calls, so that lines from different threads do not mix.
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
  }

 private:
  std::mutex mutex_;
  std::FILE* const stream_;  // guarded by mutex_
};

// Prints the events when asked to, and keeps them for --wait-event; the warning of a
// file operation goes to standard error in any case, as "warning: TEXT". Jobs a command
// started may outlive the door, so the sink shares the outputs it prints to.
class DoorEventSink final : public EventSink {
 public:
  DoorEventSink(std::shared_ptr<LineOutput> printed, std::shared_ptr<LineOutput> err)
      : printed_(std::move(printed)), err_(std::move(err)) {}

  Status emit(std::string_view event, std::string payload_json) override {
    if (event == commands::kFileOperationWarningEvent) {
      Result<commands::FileOperationWarning> warning =
          read_json_text<commands::FileOperationWarning>(payload_json);
      // A payload that cannot be read gives no warning line, but the event is still printed and
      // recorded below.
      if (warning) err_->write_line("warning: " + warning->text);
    }
    if (printed_ != nullptr) {
      std::string line = "{\"event\":";
      append_json_string(line, event);
      line += ",\"payload\":";
      // The payload is JSON already and goes in unchanged; only the event's name needs quoting and
      // escaping.
      line += payload_json;
      line += '}';
      printed_->write_line(line);
    }
    // Recording comes last because it gives the payload away. It also means that a thread woken by
    // this event finds its line already printed.
    return recorded_.emit(event, std::move(payload_json));
  }

  // Waits for an event of that name until the deadline (none: for ever); true when it
  // was emitted.
  bool wait_for(std::string_view name, std::optional<Clock::time_point> deadline) {
    // Without a deadline the wait is repeated in slices of an hour. With one, the time left is
    // rounded down to milliseconds and never goes below 0, so the recorder is asked at least once
    // even when the deadline has passed. The clock, not the slice, decides when to give up.
    for (;;) {
      const auto slice = deadline ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                        *deadline - Clock::now())
                                  : std::chrono::milliseconds(std::chrono::hours(1));
      if (recorded_.wait_for(name, std::max(slice, std::chrono::milliseconds(0)))) return true;
      if (deadline && Clock::now() >= *deadline) return false;
    }
  }

 private:
  const std::shared_ptr<LineOutput> printed_;  // null when events are not printed
  const std::shared_ptr<LineOutput> err_;
  RecordingEventSink recorded_;
};

// Stands in for the desktop's dialogs where nobody can answer: errors become lines, questions are
// answered with no, and a folder choice counts as cancelled, so a command does not block on them.
class NoDialogs final : public Dialogs {
 public:
  explicit NoDialogs(std::shared_ptr<LineOutput> err) : err_(std::move(err)) {}
  void show_error(const std::string& title, const std::string& body) override {
    err_->write_line(fmt::format("{}: {}", title, body));
  }
  bool ask_yes_no(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }

 private:
  const std::shared_ptr<LineOutput> err_;
};

// The answer to the one call, filled from whichever thread answers it. Shared with the
// reply function, which may still be called after the door gave up waiting.
struct PendingReply {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<app::Reply> reply;  // guarded by mutex
};

// Gives nothing only when the deadline passes first; without a deadline it returns only with a
// reply. The condition is tested before sleeping, so a reply that arrived before the wait began is
// not missed, even after the deadline.
std::optional<app::Reply> wait_for_reply(PendingReply& pending,
                                         std::optional<Clock::time_point> deadline) {
  std::unique_lock lock(pending.mutex);
  auto has_reply = [&] { return pending.reply.has_value(); };
  if (deadline) {
    pending.answered.wait_until(lock, *deadline, has_reply);
  } else {
    pending.answered.wait(lock, has_reply);
  }
  return pending.reply;
}

}  // namespace

int run_cli_door(std::span<const std::string_view> words) {
  return run_cli_door(words, app::standard_command_table(), stdout, stderr);
}

int run_cli_door(std::span<const std::string_view> words, app::CommandTable table, std::FILE* out,
                 std::FILE* err) {
  auto out_lines = std::make_shared<LineOutput>(out);
  auto err_lines = std::make_shared<LineOutput>(err);
  const std::optional<DoorOptions> options = parse_words(words);
  if (!options) {
    err_lines->write_line(kUsage);
    return 2;
  }
  // Fixed once, before the state is opened, so that setup, answer and event share one allowance.
  // With 5000 ms, an answer that arrives after 3000 leaves 2000 for the event. Opening the state
  // uses up time but is not interrupted.
  const std::optional<Clock::time_point> deadline =
      options->timeout ? std::optional(Clock::now() + *options->timeout) : std::nullopt;

  // Parsed before the data directory is resolved or the state opened, so a typing error in the
  // arguments touches no data.
  Result<Json> arguments = parse_json_text(options->arguments_json);
  if (!arguments) {
    err_lines->write_line(fmt::format("ARGS_JSON is not JSON: {}", arguments.error().plain_text()));
    return 2;
  }
  const GetEnv env = process_environment();
  Result<std::filesystem::path> data_dir = resolve_data_dir(options->data_dir, env);
  if (!data_dir) {
    err_lines->write_line(data_dir.error().full_text());
    return 1;
  }
  Result<AppState> state = app::open_app_state(*data_dir);
  if (!state) {
    err_lines->write_line(state.error().full_text());
    return 1;
  }
  // Must happen here, because the state becomes const once it is handed to the dispatcher.
  state->ai_settings = ai::ai_settings_from_environment(env);

  auto events =
      std::make_shared<DoorEventSink>(options->print_events ? out_lines : nullptr, err_lines);
  AppHandle handle{.events = events, .dialogs = std::make_shared<NoDialogs>(err_lines)};
  // The dispatcher is given a reference to the runtime. Declared after it, the dispatcher is
  // destroyed first on the normal way out; keep this order.
  auto runtime = std::make_unique<app::AsyncRuntime>();
  auto dispatcher = std::make_unique<app::Dispatcher>(
      std::move(table), std::make_shared<const AppState>(std::move(*state)), handle, *runtime);

  auto pending = std::make_shared<PendingReply>();
  const bool found = dispatcher->dispatch(app::Invocation{
      .command = options->command,
      .arguments = std::move(*arguments),
      .reply =
          [pending](app::Reply reply) {
            {
              std::lock_guard lock(pending->mutex);
              pending->reply = std::move(reply);
            }
            pending->answered.notify_all();
          },
  });
  if (!found) {
    err_lines->write_line(fmt::format("Command {} not found", options->command));
    return 1;
  }

  // Reached only when a deadline was set, since the waits do not fail without one; that is why the
  // timeout can be read here unchecked.
  auto give_up = [&](std::string_view waiting_for) {
    err_lines->write_line(fmt::format("timed out after {} ms waiting for {}",
                                     options->timeout->count(), waiting_for));
    // The command or its job may still be running: destroying the dispatcher or the
    // runtime would wait for it. They are left to the process's end, which follows.
    static_cast<void>(dispatcher.release());
    static_cast<void>(runtime.release());
    return 2;
  };

  const std::optional<app::Reply> reply = wait_for_reply(*pending, deadline);
  if (!reply) return give_up(fmt::format("the answer of {}", options->command));
  // A failed answer goes to the error stream, so a script reading the output stream gets only
  // successful answers and, with --events, event lines.
  if (!reply->ok) {
    err_lines->write_line(reply->body);
    return 1;
  }
  out_lines->write_line(reply->body);
  // The answer is printed before this wait, so a timeout here exits with 2 although the command
  // itself succeeded. Events emitted before the answer are in the sink already.
  if (options->wait_event && !events->wait_for(*options->wait_event, deadline)) {
    return give_up(fmt::format("event {}", *options->wait_event));
  }
  return 0;
}

}  // namespace sorvi::platform
