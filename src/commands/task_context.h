#pragma once
// TaskContext: what an asynchronous command's handler receives first. The handler runs
// on a task thread of the runtime; it does its quick preparation there and hands its
// heavy work to the blocking pool with `run_blocking`:
//
//   Result<std::uint64_t> run_ai_heuristic_batch(TaskContext& task, const AppState& state,
//                                                std::int64_t limit) {
//     auto tagged = task.run_blocking([data_dir = state.data_dir, db = state.db, limit] {
//       return ...;  // a Result<std::uint64_t>
//     });
//     if (!tagged) return std::unexpected(std::move(tagged.error()));  // failed join
//     return std::move(*tagged);
//   }
//
// The work owns everything it uses (copies of paths, shares of the catalogue handle);
// no lock may be held while waiting for it. It runs under the call's stop token
// (base/call_stop.h) as the task does, so that a call whose caller left stops there too.
//
// A TaskContext belongs to its task: one thread at a time.

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/app_error.h"
#include "base/call_stop.h"
#include "base/panic.h"
#include "commands/task_runtime.h"

namespace sorvi::commands {

// The runtime's descriptions of a task that did not end normally: "task N panicked
// with message \"...\"" (or "task N panicked" for a panic without a text), and "task N
// was cancelled".
std::string panicked_task_description(std::uint64_t task_id, const PanicInfo& panic);
std::string cancelled_task_description(std::uint64_t task_id);

namespace task_detail {

// Where the blocking work leaves its outcome, or the description of its failed join,
// for the task that waits. Safe for concurrent use.
template <class Outcome>
class BlockingSlot {
 public:
  void finish(std::expected<Outcome, std::string> outcome) {
    {
      std::lock_guard lock(mutex_);
      outcome_.emplace(std::move(outcome));
    }
    done_.notify_all();
  }

  std::expected<Outcome, std::string> wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return outcome_.has_value(); });
    return std::move(*outcome_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<std::expected<Outcome, std::string>> outcome_;  // guarded by mutex_
};

// One blocking job. Run, it finishes the slot with the work's outcome or, when the work
// panicked, with the panic's description; destroyed unrun (the runtime shut down), it
// finishes the slot as cancelled. Move-only.
template <class Outcome>
class BlockingJob {
 public:
  BlockingJob(std::shared_ptr<BlockingSlot<Outcome>> slot, std::uint64_t id,
              std::move_only_function<Outcome()> work)
      : slot_(std::move(slot)), id_(id), work_(std::move(work)) {}
  BlockingJob(BlockingJob&&) noexcept = default;
  BlockingJob& operator=(BlockingJob&&) = delete;
  ~BlockingJob() {
    if (slot_) slot_->finish(std::unexpected(cancelled_task_description(id_)));
  }

  void operator()() {
    std::optional<Outcome> outcome;
    const std::optional<PanicInfo> panic = run_catching_panic([&] { outcome.emplace(work_()); });
    std::shared_ptr<BlockingSlot<Outcome>> slot = std::move(slot_);
    if (panic) {
      slot->finish(std::unexpected(panicked_task_description(id_, *panic)));
    } else {
      slot->finish(std::move(*outcome));
    }
  }

 private:
  std::shared_ptr<BlockingSlot<Outcome>> slot_;  // null once finished
  std::uint64_t id_;
  std::move_only_function<Outcome()> work_;
};

}  // namespace task_detail

class TaskContext {
 public:
  // `join_failure_text` turns the runtime's description of a failed join into the
  // command's rejection text.
  TaskContext(TaskRuntime& runtime,
              std::move_only_function<std::string(std::string_view description)> join_failure_text)
      : runtime_(runtime), join_failure_text_(std::move(join_failure_text)) {}
  TaskContext(const TaskContext&) = delete;
  TaskContext& operator=(const TaskContext&) = delete;

  // Runs `work` (a callable returning a Result) on the blocking pool under a task
  // number of its own and waits for it. Gives the work's outcome; or, when the work
  // panicked (the panic went to the panic hook first) or the runtime shut down before
  // it ran, the error that rejects the call with the command's join-failure text.
  template <class Work>
  std::expected<std::invoke_result_t<Work&>, AppError> run_blocking(Work work) {
    using Outcome = std::invoke_result_t<Work&>;
    auto slot = std::make_shared<task_detail::BlockingSlot<Outcome>>();
    runtime_.spawn_blocking(task_detail::BlockingJob<Outcome>(
        slot, runtime_.next_task_id(),
        [work = std::move(work), stop = current_call_stop()]() mutable {
          const CallStopScope current(std::move(stop));
          return work();
        }));
    std::expected<Outcome, std::string> joined = slot->wait();
    if (!joined) return std::unexpected(AppError(join_failure_text_(joined.error())));
    return std::move(*joined);
  }

 private:
  TaskRuntime& runtime_;
  std::move_only_function<std::string(std::string_view)> join_failure_text_;
};

}  // namespace sorvi::commands
