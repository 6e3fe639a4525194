/*
 * Closures pass from posting threads to the running one through a locked deque, in posting order.
 */
#include "platform/main_queue.h"

#include "base/panic.h"

namespace sorvi::platform {

void MainQueue::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  changed_.notify_one();
}

void MainQueue::run() {
  while (true) {
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopped_ || !work_.empty(); });
      // Tested before the queue, so closures still waiting at stop() are dropped.
      if (stopped_) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    // Runs unlocked, so work may itself call post() or stop().
    run_catching_panic(next);
  }
}

void MainQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

}  // namespace sorvi::platform
