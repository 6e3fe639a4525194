#pragma once
// CommandTask<T>: the coroutine type of the asynchronous commands. A handler written as
//
//   CommandTask<std::uint64_t> run_ai_heuristic_batch(AppState state, std::int64_t limit) {
//     ...quick preparation on a worker thread...
//     Result<std::uint64_t> tagged = co_await run_on_blocking_pool([=] { return ...; });
//     co_return tagged;
//   }
//
// runs its preparation on a worker thread of the runtime, hands the heavy work to the
// blocking pool and holds no thread while it waits. The value or error it co_returns
// answers the call (see command_answer.h).
//
// The call is answered exactly once whatever happens, except when the runtime shuts
// down under a suspended task (the task is then destroyed and the call stays
// unanswered, as at process exit):
// - blocking work that panics never resumes the task: the panic goes to the panic hook
//   and the call is answered with the command's join-failure text over the runtime's
//   description, "task N panicked with message \"...\"" (or "task N panicked" for a
//   panic without a text), N being the blocking work's own task number;
// - a panic in the task itself is answered the same way, with the task's own number.
//
// Handlers take their parameters by value: the coroutine outlives the dispatch call, so
// a reference parameter would dangle. No lock may be held across a co_await.
//
// A CommandTask is created suspended and owned by its creator until `start` hands it to
// the runtime; one thread at a time.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/app_error.h"
#include "base/panic.h"
#include "commands/command_answer.h"
#include "commands/task_runtime.h"

namespace sorvi::commands {

// What a task needs from the one that starts it.
struct TaskFrame {
  TaskRuntime* runtime = nullptr;  // not owned; outlives the task
  std::uint64_t task_id = 0;
  std::move_only_function<void(CommandAnswer)> answer;
  // Turns the runtime's description of a failed task into the command's rejection.
  std::move_only_function<std::string(std::string_view description)> join_failure_text;
};

// "task N panicked with message \"...\"", or "task N panicked" for a panic without a text.
std::string panicked_task_description(std::uint64_t task_id, const PanicInfo& panic);

namespace task_detail {

class PromiseBase {
 public:
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception();

  // Answers the call unless it was answered already (a panic in the door's reply
  // function must not answer it twice).
  void answer(CommandAnswer answer);
  void answer_join_failure(std::string_view description);

  TaskFrame frame;

 private:
  bool answered_ = false;
};

// Owns a task suspended at a co_await until it is resumed or fails; a SuspendedTask
// destroyed in between destroys the task. Move-only.
class SuspendedTask {
 public:
  SuspendedTask(std::coroutine_handle<> handle, PromiseBase& promise)
      : handle_(handle), promise_(&promise) {}
  SuspendedTask(SuspendedTask&& other) noexcept
      : handle_(std::exchange(other.handle_, {})), promise_(other.promise_) {}
  SuspendedTask(const SuspendedTask&) = delete;
  SuspendedTask& operator=(const SuspendedTask&) = delete;
  SuspendedTask& operator=(SuspendedTask&&) = delete;
  ~SuspendedTask();

  TaskRuntime& runtime() const { return *promise_->frame.runtime; }
  void resume() &&;
  // Answers the call with the join-failure text and destroys the task unresumed.
  void fail_join(std::string_view description) &&;

 private:
  std::coroutine_handle<> handle_;
  PromiseBase* promise_;
};

}  // namespace task_detail

template <class T>
class [[nodiscard]] CommandTask {
 public:
  struct promise_type : task_detail::PromiseBase {
    CommandTask get_return_object() {
      return CommandTask(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    void return_value(Result<T> outcome) { answer(encode_answer(outcome)); }
  };

  CommandTask(CommandTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  CommandTask(const CommandTask&) = delete;
  CommandTask& operator=(const CommandTask&) = delete;
  CommandTask& operator=(CommandTask&&) = delete;
  ~CommandTask() {
    if (handle_) handle_.destroy();
  }

  // Runs the task on the calling thread up to its first suspension; from there on the
  // task owns itself and ends by answering through `frame.answer`.
  void start(TaskFrame frame) && {
    std::coroutine_handle<promise_type> handle = std::exchange(handle_, {});
    handle.promise().frame = std::move(frame);
    handle.resume();
  }

 private:
  explicit CommandTask(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

// The awaiter of run_on_blocking_pool.
template <class T>
class BlockingCall {
 public:
  explicit BlockingCall(std::move_only_function<Result<T>()> work) : work_(std::move(work)) {}

  bool await_ready() const noexcept { return false; }

  template <class Promise>
    requires std::derived_from<Promise, task_detail::PromiseBase>
  void await_suspend(std::coroutine_handle<Promise> handle) {
    task_detail::SuspendedTask suspended(handle, handle.promise());
    TaskRuntime& runtime = suspended.runtime();
    const std::uint64_t work_id = runtime.next_task_id();
    // From here on the task may be resumed on another thread at any moment: nothing
    // below touches the awaiter or the task any more.
    runtime.spawn_blocking([this, work_id, suspended = std::move(suspended)]() mutable {
      const std::optional<PanicInfo> panic = run_catching_panic([&] { outcome_.emplace(work_()); });
      if (panic) {
        std::move(suspended).fail_join(panicked_task_description(work_id, *panic));
        return;
      }
      TaskRuntime& task_runtime = suspended.runtime();
      task_runtime.spawn(
          [suspended = std::move(suspended)]() mutable { std::move(suspended).resume(); });
    });
  }

  Result<T> await_resume() { return std::move(*outcome_); }

 private:
  std::move_only_function<Result<T>()> work_;
  std::optional<Result<T>> outcome_;
};

// Hands `work` (a callable returning Result<T> that owns everything it uses) to the
// blocking pool; co_await gives its outcome. Usable inside a CommandTask only.
template <class Work>
auto run_on_blocking_pool(Work work) {
  using Outcome = std::invoke_result_t<Work&>;
  return BlockingCall<typename Outcome::value_type>(std::move(work));
}

}  // namespace sorvi::commands
