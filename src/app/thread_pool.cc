#include "app/thread_pool.h"

#include <utility>

#include "base/panic.h"

namespace sorvi::app {

ThreadPool::ThreadPool(unsigned max_threads) : max_threads_(max_threads) {}

ThreadPool::~ThreadPool() {
  shut_down();
  join();
}

void ThreadPool::join() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads = std::move(threads_);
  }
  for (std::thread& thread : threads) thread.join();
}

void ThreadPool::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      // Every idle thread takes one queued job; a job beyond them needs a new thread.
      if (queue_.size() > idle_threads_ && threads_.size() < max_threads_) {
        threads_.emplace_back(&ThreadPool::serve, this);
      }
      wake_.notify_one();
      return;
    }
  }
  // Destroyed outside the lock: a job's captures run destructors of their own (a
  // cancelled blocking job wakes the task waiting for it).
  job = nullptr;
}

void ThreadPool::shut_down() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
}

void ThreadPool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_threads_;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_threads_;
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    run_catching_panic(job);
    job = nullptr;  // released before the lock is taken again, for the reason in post()
    lock.lock();
  }
}

}  // namespace sorvi::app
