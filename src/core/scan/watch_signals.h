#pragma once
// The file watcher's mailbox: change signals from the notifier's thread and re-watch
// requests from the add_library_folder command, waited for by the watcher's thread.
// Signals carry no data (the changed paths wait in the watcher's own set), so the
// mailbox keeps only how many change signals and whether a re-watch request wait.
//
// Safe for concurrent use.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace sorvi::scan {

class WatchSignals {
 public:
  enum class Message { kChange, kRewatch, kClosed, kNone };

  void send_change();
  void send_rewatch();
  // Ends the watcher: wait() answers kClosed from now on, and sleeps end early.
  void close();

  // The next message, waiting for one; a waiting re-watch request comes first.
  Message wait();

  // The same, or kNone when none came within `patience`.
  Message wait_for(std::chrono::milliseconds patience);

  // Takes every waiting message; true when a re-watch request was among them.
  bool take_all();

  // Sleeps for `duration`; false when the mailbox was closed meanwhile.
  bool sleep_for(std::chrono::milliseconds duration);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  // Guarded by mutex_:
  std::size_t changes_ = 0;
  bool rewatch_ = false;
  bool closed_ = false;
};

}  // namespace sorvi::scan
