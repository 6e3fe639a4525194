#include "core/enrich/enrichment_events.h"

namespace sorvi {

void JsonCodec<enrich::EnrichmentSucceeded>::write(JsonWriter& w,
                                                   const enrich::EnrichmentSucceeded& done) {
  const enrich::EnrichmentOutcome& o = done.outcome;
  w.begin_object();
  for (const auto& [key, count] : {std::pair{"mediaTotal", o.media_total},
                                   std::pair{"photosTotal", o.photos_total},
                                   std::pair{"facesRan", o.faces_ran},
                                   std::pair{"clipRan", o.clip_ran},
                                   std::pair{"placesRan", o.places_ran},
                                   std::pair{"matchedFaces", o.matched_faces}}) {
    w.key(key);
    w.unsigned_integer(count);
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
