#pragma once
// AsyncRuntime: the one asynchronous runtime of the process. Its worker threads run the
// asynchronous commands' tasks (and other short tasks, such as the launch update
// check); its blocking pool runs their heavy work, one thread per job up to a limit.
// Tasks and blocking jobs share one sequence of task numbers, starting at 1.
//
// Destruction stops both pools: queued jobs are destroyed unrun (a task suspended on
// one is destroyed and its call stays unanswered, as at process exit); running jobs
// are waited for.
//
// Safe for concurrent use.

#include <atomic>
#include <cstdint>

#include "app/thread_pool.h"
#include "commands/task_runtime.h"

namespace sorvi::app {

class AsyncRuntime final : public commands::TaskRuntime {
 public:
  struct Options {
    unsigned worker_threads = 4;         // run the tasks' short steps
    unsigned max_blocking_threads = 64;  // run heavy work; further jobs wait for a thread
  };

  AsyncRuntime();
  explicit AsyncRuntime(Options options);
  ~AsyncRuntime() override;

  std::uint64_t next_task_id() override;
  void spawn(Job job) override;
  void spawn_blocking(Job job) override;

 private:
  std::atomic<std::uint64_t> next_task_id_{1};
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace sorvi::app
