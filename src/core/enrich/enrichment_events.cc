/*
 * Builds the JSON payload that closes a run, in a success and a failure shape that share
 * "sessionId" and differ in "ok". Each writer opens and closes its own object, and the members
 * come out in the order of the calls.
 */
#include "core/enrich/enrichment_events.h"

#include <fmt/format.h>

#include <tuple>

namespace sorvi {

void JsonCodec<enrich::EnrichmentSucceeded>::write(JsonWriter& w,
                                                   const enrich::EnrichmentSucceeded& done) {
  const enrich::EnrichmentOutcome& o = done.outcome;
  w.begin_object();
  // Written even when zero. The braced list compiles only while each pair has the same type, so a
  // count added here must be a std::uint64_t too.
  for (const auto& [key, count] : {std::pair{"mediaTotal", o.media_total},
                                   std::pair{"photosTotal", o.photos_total},
                                   std::pair{"facesRan", o.faces_ran},
                                   std::pair{"clipRan", o.clip_ran},
                                   std::pair{"placesRan", o.places_ran},
                                   std::pair{"matchedFaces", o.matched_faces}}) {
    w.key(key);
    w.unsigned_integer(count);
  }
  // The cause goes in by pointer, which spares a string copy per step. With faces_failed 2 and
  // clip_failed 0, "facesFailed": 2 and its cause are written and both clip keys are left out.
  for (const auto& [name, failed, failure] :
       {std::tuple{"faces", o.faces_failed, &o.faces_failure},
        std::tuple{"clip", o.clip_failed, &o.clip_failure},
        std::tuple{"places", o.places_failed, &o.places_failure}}) {
    if (failed == 0) continue;
    w.key(fmt::format("{}Failed", name));
    w.unsigned_integer(failed);
    w.key(fmt::format("{}Failure", name));
    w.string(*failure);
  }
  if (o.places_offline > 0) {
    w.key("placesOffline");
    w.unsigned_integer(o.places_offline);
  }
  w.key("sessionId");
  w.string(done.session_id);
  w.key("ok");
  w.boolean(true);
  w.end_object();
}

void JsonCodec<enrich::EnrichmentFailed>::write(JsonWriter& w,
                                                const enrich::EnrichmentFailed& done) {
  w.begin_object();
  w.key("sessionId");
  w.string(done.session_id);
  w.key("ok");
  w.boolean(false);
  w.key("error");
  w.string(done.error);
  w.end_object();
}

}  // namespace sorvi
