/*
 * Senders change the state under one mutex and notify after releasing it; receivers wait on
 * predicates over that state, so a signal sent before a wait begins still ends it.
 */
#include "core/scan/watch_signals.h"

namespace sorvi::scan {

void WatchSignals::send_change() {
  {
    std::lock_guard lock(mutex_);
    ++changes_;
  }
  arrived_.notify_all();
}

void WatchSignals::send_rewatch() {
  {
    std::lock_guard lock(mutex_);
    rewatch_ = true;
  }
  arrived_.notify_all();
}

void WatchSignals::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  arrived_.notify_all();
}

WatchSignals::Message WatchSignals::wait() {
  for (;;) {
    const Message message = wait_for(std::chrono::hours(24));
    if (message != Message::kNone) return message;
  }
}

WatchSignals::Message WatchSignals::wait_for(std::chrono::milliseconds patience) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, patience, [&] { return closed_ || rewatch_ || changes_ > 0; })) {
    return Message::kNone;
  }
  // Closing outranks messages still waiting, and the flag is never reset.
  if (closed_) return Message::kClosed;
  if (rewatch_) {
    rewatch_ = false;
    return Message::kRewatch;
  }
  // Uses up one signal: two sends answer two calls.
  --changes_;
  return Message::kChange;
}

bool WatchSignals::take_all() {
  std::lock_guard lock(mutex_);
  changes_ = 0;
  const bool rewatch = rewatch_;
  rewatch_ = false;
  return rewatch;
}

bool WatchSignals::sleep_for(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // Change and re-watch signals wake this wait too, but the predicate ignores them, so they stay
  // for wait_for() or take_all().
  return !arrived_.wait_for(lock, duration, [&] { return closed_; });
}

}  // namespace sorvi::scan
