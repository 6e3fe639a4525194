/*
 * Turns a run's position into progress events. Status messages and item reports both pass through
 * one function that works out the rate, measured from a single start time, so it is an average
 * over the whole run. Only item reports are throttled.
 */
#include "core/enrich/enrichment_progress.h"

#include <algorithm>

#include "core/enrich/enrichment_events.h"
#include "records/library_records.h"

namespace sorvi::enrich {

void emit_enrichment_progress(EventSink& events, std::string_view session_id, std::uint64_t done,
                              std::uint64_t total, std::string_view message,
                              std::optional<std::string_view> code, SteadyClock::time_point start,
                              SteadyClock::time_point now) {
  const double elapsed = std::chrono::duration<double>(now - start).count();
  // The floor keeps the division finite when the clock has barely moved: 5 items at 0 s give 5000
  // per second, 50 items after 20 s give 2.5.
  const double rate =
      done == 0 ? 0.0 : static_cast<double>(done) / std::max(elapsed, 0.001);
  // An interface that stopped listening must not stop the job.
  (void)emit_json(events, kEnrichmentProgressEvent,
                  ScanProgress{.session_id = std::string(session_id),
                               .phase = "enrich",
                               .done = done,
                               .total = total,
                               .current_path = std::string(message),
                               .items_per_sec = rate,
                               .code = code.transform([](std::string_view c) { return std::string(c); })});
}

// Members initialise in the order the class declares them: now_ must stay ahead of start_, and
// start_ ahead of last_item_event_.
EnrichmentProgress::EnrichmentProgress(EventSink& events, std::string session_id, SteadyNow now)
    : events_(events),
      session_id_(std::move(session_id)),
      now_(std::move(now)),
      start_(now_()),
      // So that the first item is reported at once.
      last_item_event_(start_ - kItemEventInterval) {}

void EnrichmentProgress::message(std::uint64_t done, std::uint64_t total, EnrichmentStatus status) {
  emit_enrichment_progress(events_, session_id_, done, total, status_text(status, total),
                           status_code(status), start_, now_());
}

void EnrichmentProgress::item_handled(std::uint64_t done, std::uint64_t total,
                                      std::string_view path) {
  const SteadyClock::time_point now = now_();
  // After an event at 0 ms, items at 100 and 249 ms are dropped and one at 250 ms is sent. A
  // dropped item leaves last_item_event_ alone, or a stream of quick items would postpone the next
  // event indefinitely.
  if (now - last_item_event_ < kItemEventInterval && done != total) return;
  last_item_event_ = now;
  emit_enrichment_progress(events_, session_id_, done, total, path, std::nullopt, start_, now);
}

}  // namespace sorvi::enrich
