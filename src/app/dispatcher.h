#pragma once
// Dispatcher: the CommandDispatcher of the running application; every door hands its
// calls to it.
//
// Commands that may write run one at a time, in the order their calls arrived, on one
// command thread of the dispatcher's own: a command that waits for the catalogue lock
// holds up the writers behind it but no door. Commands that only read the catalogue run
// on reader threads beside one another (each on a read-only connection of its own,
// commands/catalog_access.h), the reads of much of the library (figures) on threads of
// their own, so a page of the grid never waits behind a figure, however many run; each
// read starts only once every command that may write sent before it has ended, so it
// sees what was written before it was asked for. A writer does not wait
// for the reads sent before it: they read the catalogue as it was when they began, or as
// it is after the writer, either being a state the library has had. Asynchronous
// commands run as tasks on the runtime, concurrently with everything else.
//
// dispatch() is safe for concurrent use. Destruction waits for the running commands;
// calls queued behind them stay unanswered.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/command_row.h"
#include "app/command_table.h"
#include "app/invocation.h"
#include "app/thread_pool.h"

namespace sorvi::app {

class Dispatcher final : public CommandDispatcher {
 public:
  // How many short reads, and how many figures, run at once at most.
  static constexpr unsigned kReaderThreads = 4;
  static constexpr unsigned kFigureThreads = 3;

  // `state` may be null (commands that take it are then rejected with the state text).
  // `runtime` must outlive the dispatcher and every task it starts.
  Dispatcher(CommandTable table, std::shared_ptr<const AppState> state, AppHandle app,
             commands::TaskRuntime& runtime);
  ~Dispatcher() override;

  bool dispatch(Invocation invocation) override;

 private:
  // Waits until the first `writes` writers sent have ended; false when the dispatcher is
  // going away instead.
  bool wait_for_writers(std::uint64_t writes);
  void writer_ended();

  // Shared with the tasks, which may outlive the dispatcher.
  const std::shared_ptr<const CommandTable> table_;
  const CommandContext context_;

  std::mutex order_mutex_;
  std::condition_variable writer_ended_;
  std::uint64_t writers_sent_ = 0;   // guarded by order_mutex_
  std::uint64_t writers_ended_ = 0;  // guarded by order_mutex_
  bool stopping_ = false;            // guarded by order_mutex_

  // Last: their jobs use the members above.
  ThreadPool command_thread_;
  ThreadPool reader_threads_;
  ThreadPool figure_threads_;
};

}  // namespace sorvi::app
