#pragma once
// Dispatcher: the CommandDispatcher of the running application; every door hands its
// calls to it. docs/lanes-and-locks.md describes the lanes and what each may wait for.
//
// Commands that may write run one at a time, in the order their calls arrived, on one
// command thread of the dispatcher's own (the ordered lane): a command that waits for
// the catalogue lock holds up the writers behind it but no door. Nothing slow runs
// there: commands that wait on something slower than the catalogue (the video tool,
// the network, a dialog, the library's turn, reading files) run on threads of their own
// (CommandMode::kSlow) and hold up nothing sent after them. Commands that only read the
// catalogue run on reader threads beside one another (each on a read-only connection of
// its own, commands/catalog_access.h), the reads of much of the library (figures) on
// threads of their own, so a page of the grid never waits behind a figure, however many
// run. Reads and slow commands start only once every command that may write sent before
// them has ended, so they see what was written before they were asked for. A writer
// does not wait for the reads sent before it: they read the catalogue as it was when
// they began, or as it is after the writer, either being a state the library has had.
// Asynchronous commands run as tasks on the runtime, concurrently with everything else.
//
// A read whose caller stopped waiting (Invocation::stop) is answered at once when it has
// not begun, and stops at its next step when it has (base/call_stop.h); so does an
// asynchronous command that only works a value out (CommandRow::stops_with_caller: the
// duplicate analysis, which also leaves its queue of runs, and the searches).
//
// dispatch() is safe for concurrent use. Destruction waits for the running commands;
// calls queued behind them stay unanswered.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/command_row.h"
#include "app/command_table.h"
#include "app/invocation.h"
#include "app/thread_pool.h"

namespace sorvi::app {

// What a read whose caller stopped waiting before it began is answered.
inline constexpr std::string_view kWithdrawnCallText = "the caller no longer waits for this answer";

class Dispatcher final : public CommandDispatcher {
 public:
  // How many short reads, figures and slow commands run at once at most.
  static constexpr unsigned kReaderThreads = 4;
  static constexpr unsigned kFigureThreads = 4;
  static constexpr unsigned kSlowThreads = 8;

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
  ThreadPool& threads_for(CommandMode mode);
  // Runs a figure or slow command; the last of them to end while none other runs gives
  // the memory their reads freed back to the system.
  void run_long_work(Job& job);

  // Shared with the tasks, which may outlive the dispatcher.
  const std::shared_ptr<const CommandTable> table_;
  const CommandContext context_;

  std::mutex order_mutex_;
  std::condition_variable writer_ended_;
  std::uint64_t writers_sent_ = 0;   // guarded by order_mutex_
  std::uint64_t writers_ended_ = 0;  // guarded by order_mutex_
  bool stopping_ = false;            // guarded by order_mutex_
  std::atomic<unsigned> long_work_running_ = 0;

  // Last: their jobs use the members above.
  ThreadPool command_thread_;
  ThreadPool reader_threads_;
  ThreadPool figure_threads_;
  ThreadPool slow_threads_;
};

}  // namespace sorvi::app
