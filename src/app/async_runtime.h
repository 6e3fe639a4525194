#pragma once
// AsyncRuntime: the one asynchronous runtime of the process. Its task threads run the
// asynchronous commands (and other tasks, such as the launch update check); its
// blocking pool runs their heavy work. Both start threads on demand, one per job up to
// a limit, and keep them; jobs beyond the limit wait for a thread. Tasks and blocking
// jobs share one sequence of task numbers, starting at 1.
//
// Destruction stops both pools: queued jobs are destroyed unrun (a task waiting for
// such blocking work gets "task N was cancelled"); running jobs are waited for.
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
    unsigned max_task_threads = 16;      // a task holds one while it waits for its work
    unsigned max_blocking_threads = 64;  // heavy work: downloads, workers, analyses
  };

  AsyncRuntime();
  explicit AsyncRuntime(Options options);
  ~AsyncRuntime() override;

  std::uint64_t next_task_id() override;
  void spawn(Job job) override;
  void spawn_blocking(Job job) override;

 private:
  std::atomic<std::uint64_t> next_task_id_{1};
  ThreadPool tasks_;
  ThreadPool blocking_;
};

}  // namespace sorvi::app
