#pragma once
// The enrichment job: one pass over the whole catalogue that adds what the library scan
// leaves out: faces, scene labels (with indoor/outdoor, capture kind, aesthetic score
// and image-text embedding) and place names, then matches unnamed faces to known
// people. Which of these run depends on the mode and the settings (step_switches.h).
//
// Events, in this order (payloads in enrichment_events.h):
//   "enrichment-progress"  status messages (their codes and texts in
//                          enrichment_status.h): library_empty, or loading_face_models
//                          and face_models_ready (when faces or matching run), then
//                          the mode's opening message, and places_offline when the
//                          places step runs with online look-ups off; per-item events
//                          (the path of the item just handled) at most every 250 ms
//                          and for the last item, with loading_scene_model whenever an
//                          image-text worker starts; matching_faces before the
//                          matching
//   "enrichment-done"      exactly once per thread, however it ends
//
// Items are read in pages of at most 256 rows in id order; one run handles at most as
// many items as the catalogue held when it started. Each item is handled as if alone,
// its steps in order, but the face and image-text workers look at it at the same time,
// and at the next photo while the job stores what they found in this one. Only three failures end a run
// early: counting the media, preparing the face models and reading a page. Everything
// else fails per item, is written to standard error ("[enrich] ..."), and the item
// still counts as handled, and as failed for that step in the outcome, with the
// step's first cause. A worker or the geocoding service that keeps failing is given
// up on for the rest of the run (enrichment_steps.h). With the setting
// place_names_online_lookup off, no coordinates or place names leave the machine:
// the places step uses only the two place caches.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/event_sink.h"
#include "base/job_flags.h"
#include "core/db_engine/catalog_db.h"
#include "core/enrich/enrichment_ai.h"
#include "core/enrich/enrichment_events.h"
#include "core/enrich/enrichment_progress.h"
#include "core/places/geocoder.h"
#include "records/request_records.h"

namespace sorvi::enrich {

// What the start_library_enrichment command hands the enrichment thread.
struct EnrichmentJob {
  std::filesystem::path catalogue_path;  // the data directory joined with "sorvi.db"
  std::filesystem::path data_dir;        // the application data directory
  std::string session_id;                // echoed in every event
  EnrichmentMode mode = EnrichmentMode::kFull;
  std::shared_ptr<EventSink> events;              // must not be null
  std::shared_ptr<EnrichmentAi> ai;               // must not be null
  std::shared_ptr<const places::Geocoder> geocoder;  // must not be null
};

// Starts a detached thread that runs run_enrichment_thread. `claim` is the caller's
// claim of enrichment_running_flag() (base/job_flags.h); the thread clears it when the
// job ends, and it is cleared at once when no thread can be started (the failure, a
// panic, is rethrown).
void start_enrichment_thread(EnrichmentJob job, JobFlagRelease claim);

// The thread's body: opens a catalogue of its own at job.catalogue_path, runs
// run_enrichment, clears the flag, then emits "enrichment-done", and closes the
// catalogue last. A catalogue that cannot be opened gives "sorvi: enrichment open db:
// {}" on standard error and a failed "enrichment-done" as the only event; a failed run
// gives "sorvi: library_enrich: {whole error}". A panic inside still clears the flag
// and sends a failed "enrichment-done" before it goes on to the thread's boundary.
void run_enrichment_thread(EnrichmentJob job, JobFlagRelease claim);

// What a run works with besides its catalogue.
struct EnrichmentServices {
  EnrichmentAi& ai;
  const places::Geocoder& geocoder;
  EventSink& events;
  SteadyNow now = [] { return SteadyClock::now(); };
};

// The run itself on `db` (the thread's own catalogue). `thumbs_dir` is the data
// directory's "thumbs".
Result<EnrichmentOutcome> run_enrichment(db::CatalogDb& db, const std::filesystem::path& data_dir,
                                         const std::filesystem::path& thumbs_dir,
                                         std::string_view session_id, EnrichmentMode mode,
                                         const EnrichmentServices& services);

}  // namespace sorvi::enrich
