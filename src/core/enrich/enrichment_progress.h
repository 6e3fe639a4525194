#pragma once
// The "enrichment-progress" events of one run: status messages whenever they occur,
// and per-item events at most every 250 ms plus the one that completes the run.
//
// One thread at a time (the job's).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/event_sink.h"
#include "core/enrich/enrichment_status.h"

namespace sorvi::enrich {

using SteadyClock = std::chrono::steady_clock;
using SteadyNow = std::function<SteadyClock::time_point()>;

// Emits one "enrichment-progress" event: phase "enrich", `message` as its currentPath
// with `code` beside it (a status's code; none for an item's path), and itemsPerSec =
// done / the seconds since `start` (at least 0.001), 0 when done is 0. A failed
// emission is ignored.
void emit_enrichment_progress(EventSink& events, std::string_view session_id, std::uint64_t done,
                              std::uint64_t total, std::string_view message,
                              std::optional<std::string_view> code, SteadyClock::time_point start,
                              SteadyClock::time_point now);

inline constexpr std::chrono::milliseconds kItemEventInterval{250};

class EnrichmentProgress {
 public:
  // The run's start time is read now.
  EnrichmentProgress(EventSink& events, std::string session_id, SteadyNow now);

  // A status message, its text and its code; does not hold back the next per-item
  // event.
  void message(std::uint64_t done, std::uint64_t total, EnrichmentStatus status);

  // After each item: an event with the item's path when 250 ms have passed since the
  // last per-item event (the first item always), or when `done` reaches `total`.
  void item_handled(std::uint64_t done, std::uint64_t total, std::string_view path);

 private:
  EventSink& events_;
  const std::string session_id_;
  const SteadyNow now_;
  const SteadyClock::time_point start_;
  SteadyClock::time_point last_item_event_;
};

}  // namespace sorvi::enrich
