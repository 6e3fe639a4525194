#pragma once
// TaskRuntime: what the asynchronous commands need of the runtime that runs them: task
// numbers, task threads for the commands themselves and a blocking pool for their heavy
// work. The application's runtime implements it.
//
// Implementations are safe for concurrent use.

#include <cstdint>
#include <functional>

namespace sorvi::commands {

// One unit of work handed to a thread. It owns what it captures; a job may be destroyed
// without having run (see below).
using Job = std::move_only_function<void()>;

class TaskRuntime {
 public:
  virtual ~TaskRuntime() = default;

  // A new task number; numbers are unique for the life of the runtime and never 0.
  virtual std::uint64_t next_task_id() = 0;

  // Runs the job on a task thread. Once the runtime shuts down, the job is destroyed
  // unrun.
  virtual void spawn(Job job) = 0;

  // Runs the job on a thread of the blocking pool, which serves long work (downloads,
  // worker processes, whole-library analyses). Same shutdown rule.
  virtual void spawn_blocking(Job job) = 0;
};

}  // namespace sorvi::commands
