#pragma once
// EventBroadcaster: the EventSink of the running application. It fans every event out
// to the pages listening on the loopback door's server-sent-event stream, each through
// a queue of its own, so a slow page never holds up the job that emits.
//
// An event becomes one SSE frame: "event: NAME\ndata: PAYLOAD\n\n" (a payload with
// line breaks of its own takes one "data:" line per line).
//
// An event may be held: a page that starts listening while it is held receives it
// first, so that something still waiting for the page (a question of the shell) reaches
// a page that was reloaded or opened since.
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
#include <utility>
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

  // A new listener; it receives the events held now, in the order they were held, then
  // the events emitted from now on. Dropping the last share unsubscribes.
  std::shared_ptr<Subscription> subscribe();

  Status emit(std::string_view event, std::string payload_json) override;

  // Emits the event and holds it under `key` until release(key).
  void emit_held(const std::string& key, std::string_view event, std::string_view payload_json);
  void release(const std::string& key);

  // How many listeners are still taking events.
  std::size_t listener_count();

  // Ends every subscription; later subscriptions end at once.
  void close();

 private:
  // The listeners still subscribed; the gone ones are forgotten. Needs mutex_ held.
  std::vector<std::shared_ptr<Subscription>> live_listeners();
  // Queues the frame for each listener, dropping one that fell too far behind.
  static void deliver(const std::string& frame,
                      const std::vector<std::shared_ptr<Subscription>>& listeners);

  std::mutex mutex_;
  std::vector<std::weak_ptr<Subscription>> listeners_;  // guarded by mutex_
  // Held frames by key, in the order they were held.
  std::vector<std::pair<std::string, std::string>> held_;  // guarded by mutex_
  bool closed_ = false;                                 // guarded by mutex_
};

}  // namespace sorvi::platform
