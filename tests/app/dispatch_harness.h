#pragma once
// A dispatcher over a real catalogue in a temporary data directory, with the standard
// command table plus the caller's extra rows, and a blocking `call` for tests.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/app_state_factory.h"
#include "app/async_runtime.h"
#include "app/dispatcher.h"
#include "base/dialogs.h"
#include "base/recording_event_sink.h"
#include "testing/scratch_dir.h"

namespace sorvi::testing {

// Dialogs that answer without a display: the picker picks `picked`.
class ScriptedDialogs final : public Dialogs {
 public:
  void show_error(const std::string&, const std::string&) override {}
  bool ask_yes_no(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> pick_folder(const std::string&) override { return picked; }
  std::optional<std::string> picked = "/picked/folder";
};

// What a call was answered with; a call still unanswered after a minute fails the test
// (a guard against a hang, not a measurement).
inline app::Reply wait_for(std::future<app::Reply>& answer) {
  if (answer.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << "the call was never answered";
    return {};
  }
  return answer.get();
}

struct DispatchHarness {
  explicit DispatchHarness(app::CommandTable table = app::standard_command_table(),
                           bool with_state = true,
                           const std::function<void(AppState&)>& adjust_state = {}) {
    Result<AppState> opened = app::open_app_state(data_dir.path());
    if (!opened) ADD_FAILURE() << opened.error().full_text();
    if (opened && adjust_state) adjust_state(*opened);
    state = std::make_shared<const AppState>(std::move(*opened));
    dispatcher = std::make_unique<app::Dispatcher>(
        std::move(table), with_state ? state : nullptr,
        AppHandle{.events = events, .dialogs = dialogs}, runtime);
  }

  // Dispatches the call, given up once `stop` is requested; its answer, or none when no
  // command has the name.
  std::optional<std::future<app::Reply>> send(std::string_view command,
                                              std::optional<Json> arguments,
                                              std::stop_token stop = {}) {
    auto promise = std::make_shared<std::promise<app::Reply>>();
    std::future<app::Reply> answer = promise->get_future();
    const bool found = dispatcher->dispatch(app::Invocation{
        .command = std::string(command),
        .arguments = std::move(arguments),
        .reply = [promise](app::Reply reply) { promise->set_value(std::move(reply)); },
        .stop = std::move(stop),
    });
    if (!found) return std::nullopt;
    return answer;
  }

  app::Reply call(std::string_view command, std::string_view arguments_json = "{}") {
    auto answer = send(command, Json::parse(arguments_json));
    if (!answer) {
      ADD_FAILURE() << command << " was not dispatched";
      return {};
    }
    return wait_for(*answer);
  }

  ScratchDir data_dir;
  std::shared_ptr<const AppState> state;
  std::shared_ptr<RecordingEventSink> events = std::make_shared<RecordingEventSink>();
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  app::AsyncRuntime runtime;
  std::unique_ptr<app::Dispatcher> dispatcher;  // last: it uses the runtime
};

}  // namespace sorvi::testing
