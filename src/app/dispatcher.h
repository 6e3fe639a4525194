#pragma once
// Dispatcher: the CommandDispatcher of the running application; every door hands its
// calls to it.
//
// Synchronous commands run one at a time, in the order their calls arrived, on one
// command thread of the dispatcher's own: a command that waits for the catalogue lock
// holds up the commands behind it but no door. Asynchronous commands run as tasks on the
// runtime, concurrently with each other and with the synchronous ones.
//
// dispatch() is safe for concurrent use. Destruction waits for the running synchronous
// command; calls queued behind it stay unanswered.

#include <memory>

#include "app/command_row.h"
#include "app/command_table.h"
#include "app/invocation.h"
#include "app/thread_pool.h"

namespace sorvi::app {

class Dispatcher final : public CommandDispatcher {
 public:
  // `state` may be null (commands that take it are then rejected with the state text).
  // `runtime` must outlive the dispatcher and every task it starts.
  Dispatcher(CommandTable table, std::shared_ptr<const AppState> state, AppHandle app,
             commands::TaskRuntime& runtime);

  bool dispatch(Invocation invocation) override;

 private:
  // Shared with the tasks, which may outlive the dispatcher.
  const std::shared_ptr<const CommandTable> table_;
  const CommandContext context_;
  ThreadPool command_thread_;  // last: its jobs use the members above
};

}  // namespace sorvi::app
