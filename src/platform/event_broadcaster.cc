/*
 * Turns events into server-sent-event frames and queues a copy for each live subscription, whose
 * reader takes them out with next(). The broadcaster's mutex guards the listener list, the held
 * frames and the closed flag, while each subscription's own mutex guards its queue and end flag.
 * Senders collect the live listeners under the first lock and deliver after releasing it, so the
 * two are never held together.
 */
#include "platform/event_broadcaster.h"

#include <algorithm>

namespace sorvi::platform {

// A newline would end a data field, so each payload line gets its own: "a", newline, "b" becomes
// "data: a" and "data: b". An empty payload still gives one empty data line. The closing blank
// line ends the event.
std::string sse_frame(std::string_view event, std::string_view payload_json) {
  std::string frame = "event: ";
  frame += event;
  frame += '\n';
  std::size_t start = 0;
  while (true) {
    const std::size_t end = payload_json.find('\n', start);
    frame += "data: ";
    frame += payload_json.substr(start, end == std::string_view::npos ? end : end - start);
    frame += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  frame += '\n';
  return frame;
}

// No frame means either that the wait ran out or that the subscription ended; ended() tells which.
// Once ended, frames still queued are not returned.
std::optional<std::string> EventBroadcaster::Subscription::next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, wait, [this] { return !frames_.empty() || ended_; });
  if (frames_.empty() || ended_) return std::nullopt;
  std::string frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

bool EventBroadcaster::Subscription::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::shared_ptr<EventBroadcaster::Subscription> EventBroadcaster::subscribe() {
  auto subscription = std::make_shared<Subscription>();
  std::lock_guard lock(mutex_);
  if (closed_) {
    subscription->ended_ = true;
  } else {
    // Nobody else can reach the new subscription yet, so its own mutex isn't needed. Held frames
    // go in before it is registered and so precede later events.
    for (const auto& [key, frame] : held_) subscription->frames_.push_back(frame);
    listeners_.push_back(subscription);
  }
  return subscription;
}

Status EventBroadcaster::emit(std::string_view event, std::string payload_json) {
  const std::string frame = sse_frame(event, payload_json);
  std::vector<std::shared_ptr<Subscription>> live;
  {
    std::lock_guard lock(mutex_);
    live = live_listeners();
  }
  deliver(frame, live);
  return {};
}

void EventBroadcaster::emit_held(const std::string& key, std::string_view event,
                                 std::string_view payload_json) {
  const std::string frame = sse_frame(event, payload_json);
  std::vector<std::shared_ptr<Subscription>> live;
  {
    // One step: a page that starts listening meanwhile gets the frame either held or
    // sent, never both.
    std::lock_guard lock(mutex_);
    held_.emplace_back(key, frame);
    live = live_listeners();
  }
  deliver(frame, live);
}

void EventBroadcaster::release(const std::string& key) {
  std::lock_guard lock(mutex_);
  std::erase_if(held_, [&](const auto& entry) { return entry.first == key; });
}

std::size_t EventBroadcaster::listener_count() {
  std::vector<std::shared_ptr<Subscription>> live;
  {
    std::lock_guard lock(mutex_);
    live = live_listeners();
  }
  return static_cast<std::size_t>(
      std::count_if(live.begin(), live.end(), [](const auto& l) { return !l->ended(); }));
}

// Call with mutex_ held. The returned shared pointers keep the listeners alive after it is
// released.
std::vector<std::shared_ptr<EventBroadcaster::Subscription>> EventBroadcaster::live_listeners() {
  std::erase_if(listeners_, [](const std::weak_ptr<Subscription>& l) { return l.expired(); });
  std::vector<std::shared_ptr<Subscription>> live;
  for (const auto& listener : listeners_) {
    if (auto l = listener.lock()) live.push_back(std::move(l));
  }
  return live;
}

void EventBroadcaster::deliver(const std::string& frame,
                               const std::vector<std::shared_ptr<Subscription>>& listeners) {
  for (const auto& listener : listeners) {
    {
      std::lock_guard lock(listener->mutex_);
      if (listener->ended_) continue;
      // A reader that has fallen this far behind is ended, not left with a gap in its events.
      if (listener->frames_.size() >= kMaxQueuedFrames) {
        listener->ended_ = true;
        listener->frames_.clear();
      } else {
        listener->frames_.push_back(frame);
      }
    }
    listener->changed_.notify_all();
  }
}

void EventBroadcaster::close() {
  std::vector<std::shared_ptr<Subscription>> live;
  {
    std::lock_guard lock(mutex_);
    // Set in the same step as the snapshot, so a concurrent subscribe() is either ended below or
    // sees the flag.
    closed_ = true;
    live = live_listeners();
    listeners_.clear();
  }
  for (const auto& listener : live) {
    {
      std::lock_guard lock(listener->mutex_);
      listener->ended_ = true;
    }
    listener->changed_.notify_all();
  }
}

}  // namespace sorvi::platform
