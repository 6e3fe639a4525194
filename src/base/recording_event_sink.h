#pragma once
// RecordingEventSink: keeps every emitted event in order, for tests and for the
// command-line door's --wait-event. Safe for concurrent use.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/event_sink.h"

namespace sorvi {

struct RecordedEvent {
  std::string name;
  std::string payload_json;
};

class RecordingEventSink : public EventSink {
 public:
  Status emit(std::string_view event, std::string payload_json) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({std::string(event), std::move(payload_json)});
    }
    changed_.notify_all();
    return {};
  }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::vector<std::string> payloads_of(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> payloads;
    for (const RecordedEvent& e : events_) {
      if (e.name == name) payloads.push_back(e.payload_json);
    }
    return payloads;
  }

  // Waits until an event of that name has been emitted; its payload, or none when the
  // time ran out first.
  std::optional<std::string> wait_for(std::string_view name, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, timeout, [&] {
      for (const RecordedEvent& e : events_) {
        if (e.name == name) {
          found = e.payload_json;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedEvent> events_;  // guarded by mutex_
};

}  // namespace sorvi
