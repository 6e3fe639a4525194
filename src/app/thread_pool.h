#pragma once
// ThreadPool: runs jobs in arrival order on up to `max_threads` threads, started on
// demand and kept until the pool ends. With one thread it is a serial queue: each job
// starts after the one before it ended.
//
// A job that panics is reported to the panic hook; its thread goes on with the next job.
//
// Safe for concurrent use. Must not be destroyed from one of its own jobs.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/task_runtime.h"

namespace sorvi::app {

using commands::Job;

class ThreadPool {
 public:
  explicit ThreadPool(unsigned max_threads);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Shuts down and joins.
  ~ThreadPool();

  // Queues the job. After shut-down the job is destroyed unrun, on the calling thread.
  void post(Job job);

  // Stops taking jobs: the queued ones are destroyed unrun, running ones finish. Returns
  // at once.
  void shut_down();

  // Waits for the threads to end; call after shut_down. Jobs still running may post to
  // the pool meanwhile (their jobs are destroyed unrun).
  void join();

 private:
  void serve();

  const unsigned max_threads_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;             // guarded by mutex_
  std::vector<std::thread> threads_;  // guarded by mutex_
  unsigned idle_threads_ = 0;         // guarded by mutex_
  bool stopping_ = false;             // guarded by mutex_
};

}  // namespace sorvi::app
