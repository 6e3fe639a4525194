#pragma once
// The events of the enrichment job and the JSON payloads of "enrichment-done":
//   "enrichment-progress"  ScanProgress (records/library_records.h), phase "enrich"
//   "enrichment-done"      on success the six counts of EnrichmentOutcome, then only
//                          where a step failed for some items "facesFailed",
//                          "clipFailed", "placesFailed" (counts) each with its first
//                          cause "facesFailure", "clipFailure", "placesFailure", and
//                          "placesOffline" when items went without a look-up because
//                          online look-ups are off; then "sessionId" and "ok": true. On
//                          failure "sessionId", "ok": false and "error", the failure's
//                          outermost message. A run whose steps failed for items is
//                          still "ok": it ran to its end, and says what it could not do.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_codec.h"

namespace sorvi::enrich {

inline constexpr std::string_view kEnrichmentProgressEvent = "enrichment-progress";
inline constexpr std::string_view kEnrichmentDoneEvent = "enrichment-done";

// What one run did.
struct EnrichmentOutcome {
  std::uint64_t media_total = 0;    // media rows when the run started
  std::uint64_t photos_total = 0;   // of them photos (0 when that count failed)
  std::uint64_t faces_ran = 0;      // items whose face detection succeeded
  std::uint64_t clip_ran = 0;       // items whose scene analysis was stored
  std::uint64_t places_ran = 0;     // rows given place names, and new cached coordinates
  std::uint64_t matched_faces = 0;  // faces the final matching assigned to a person

  // Items a step was needed for and failed, each with the first cause (empty when none).
  std::uint64_t faces_failed = 0;
  std::string faces_failure;
  std::uint64_t clip_failed = 0;
  std::string clip_failure;
  std::uint64_t places_failed = 0;
  std::string places_failure;
  // Items that needed the geocoding service while online look-ups are off.
  std::uint64_t places_offline = 0;

  friend bool operator==(const EnrichmentOutcome&, const EnrichmentOutcome&) = default;
};

struct EnrichmentSucceeded {
  EnrichmentOutcome outcome;
  std::string session_id;
};

struct EnrichmentFailed {
  std::string session_id;
  std::string error;
};

}  // namespace sorvi::enrich

namespace sorvi {

template <>
struct JsonCodec<enrich::EnrichmentSucceeded> {
  static void write(JsonWriter& w, const enrich::EnrichmentSucceeded& done);
};

template <>
struct JsonCodec<enrich::EnrichmentFailed> {
  static void write(JsonWriter& w, const enrich::EnrichmentFailed& done);
};

}  // namespace sorvi
