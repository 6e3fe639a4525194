#include "app/dispatcher.h"

#include <utility>

namespace sorvi::app {

namespace {

CallAnswer answer_through(std::function<void(Reply)> reply) {
  return [reply = std::move(reply)](commands::CommandAnswer answer) {
    if (answer) {
      reply(Reply{.ok = true, .body = std::move(*answer)});
    } else {
      reply(Reply{.ok = false, .body = std::move(answer.error().text), .code = std::move(answer.error().code)});
    }
  };
}

}  // namespace

Dispatcher::Dispatcher(CommandTable table, std::shared_ptr<const AppState> state, AppHandle app,
                       commands::TaskRuntime& runtime)
    : table_(std::make_shared<const CommandTable>(std::move(table))),
      context_{.state = std::move(state), .app = std::move(app), .runtime = &runtime},
      command_thread_(1) {}

bool Dispatcher::dispatch(Invocation invocation) {
  const CommandRow* row = table_->find(invocation.command);
  if (row == nullptr) return false;
  // The job shares the table so that `row` stays valid however long the task runs.
  Job job = [table = table_, row, context = context_, arguments = std::move(invocation.arguments),
             answer = answer_through(std::move(invocation.reply))]() mutable {
    row->run(context, arguments, std::move(answer));
  };
  if (row->mode == CommandMode::kSync) {
    command_thread_.post(std::move(job));
  } else {
    context_.runtime->spawn(std::move(job));
  }
  return true;
}

}  // namespace sorvi::app
