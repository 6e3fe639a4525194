#pragma once
// EventBroadcaster: the EventSink of the running application. It fans every event out
// to the pages listening on the loopback door's server-sent-event stream, each through
// a queue of its own, so a slow page never holds up the job that emits.
//
// An event becomes one SSE frame: "event: NAME\ndata: PAYLOAD\n\n" (a payload with
// line breaks of its own takes one "data:" line per line).
//
// Safe for concurrent use.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_sink.h"

namespace sorvi::platform {

std::string sse_frame(std::string_view event, std::string_view payload_json);

class EventBroadcaster : public EventSink {
 public:
  // A listener's queue. Frames wait here until the listener takes them.
  class Subscription {
   public:
    // The next frame; none when nothing came within `wait` or the subscription ended.
    std::optional<std::string> next(std::chrono::milliseconds wait);
    // True once the broadcaster closed, or dropped this listener for falling too far
    // behind.
    bool ended() const;

   private:
    friend class EventBroadcaster;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> frames_;  // guarded by mutex_
    bool ended_ = false;              // guarded by mutex_
  };

  // A listener that falls this many frames behind is dropped (an EventSource then
  // reconnects).
  static constexpr std::size_t kMaxQueuedFrames = 4096;

  // A new listener; it receives the events emitted from now on. Dropping the last share
  // unsubscribes.
  std::shared_ptr<Subscription> subscribe();

  Status emit(std::string_view event, std::string payload_json) override;

  // Ends every subscription; later subscriptions end at once.
  void close();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Subscription>> listeners_;  // guarded by mutex_
  bool closed_ = false;                                 // guarded by mutex_
};

}  // namespace sorvi::platform
