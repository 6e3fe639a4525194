#include "core/enrich/prefetch_thread.h"

namespace sorvi::enrich {

PrefetchThread::PrefetchThread() : thread_([this] { run(); }) {}

PrefetchThread::~PrefetchThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PrefetchThread::enqueue(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void PrefetchThread::run() {
  for (;;) {
    std::move_only_function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;  // tasks not started are dropped with the queue
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // A packaged task keeps what it throws for its future: nothing escapes here.
    task();
  }
}

}  // namespace sorvi::enrich
