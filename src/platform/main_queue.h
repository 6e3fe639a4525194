#pragma once
// The main thread's work queue when there is no GTK main loop (the loopback door on a
// machine without a display): closures posted from any thread run one after another
// on the thread that calls run(), as command calls do on the GTK main thread.
//
// post() is safe from any thread; run() is called by one thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace sorvi::platform {

class MainQueue {
 public:
  void post(std::function<void()> work);
  // Runs posted work until stop(); each closure is a panic boundary.
  void run();
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;  // guarded by mutex_
  bool stopped_ = false;                    // guarded by mutex_
};

}  // namespace sorvi::platform
