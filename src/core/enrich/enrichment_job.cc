#include "core/db/open_database.h"
#include "core/enrich/enrichment_job.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <source_location>
#include <vector>

#include "base/panic.h"
#include "core/db/media_queries.h"
#include "core/db/settings.h"
#include "core/enrich/enrichment_steps.h"
#include "core/enrich/prefetch_thread.h"
#include "core/enrich/step_switches.h"

namespace sorvi::enrich {
namespace {

// Rows per page: small enough that a page's items are never old for long.
constexpr std::uint64_t kPageSize = 256;
// The most unassigned faces the final matching looks at.
constexpr std::int64_t kMatchLimit = 500000;

// The final matching; a failure is written and counts as no face matched.
std::uint64_t match_faces(EnrichmentAi& ai, db::CatalogDb& db, const db::AppSettings& settings) {
  Result<std::uint64_t> matched = ai.match_unassigned_faces(
      db, settings.face_match_threshold, settings.face_min_detection_score, kMatchLimit);
  if (!matched) {
    fmt::print(stderr, "[enrich] match_unassigned_faces: {}\n", matched.error().full_text());
    return 0;
  }
  return *matched;
}

// Clears the enrichment-running flag and then sends "enrichment-done", once.
class EnrichmentEnding {
 public:
  EnrichmentEnding(JobFlagRelease claim, std::shared_ptr<EventSink> events, std::string session_id)
      : claim_(std::in_place, std::move(claim)),
        events_(std::move(events)),
        session_id_(std::move(session_id)) {}

  void succeeded(const EnrichmentOutcome& outcome) {
    release();
    // An interface that stopped listening must not matter here.
    (void)emit_json(*events_, kEnrichmentDoneEvent, EnrichmentSucceeded{outcome, session_id_});
  }
  void failed(const AppError& error) {
    release();
    (void)emit_json(*events_, kEnrichmentDoneEvent,
                    EnrichmentFailed{session_id_, error.plain_text()});
  }
  bool ended() const { return !claim_; }

 private:
  // Before the event, so that a front end reacting to it can start the next run.
  void release() { claim_.reset(); }

  std::optional<JobFlagRelease> claim_;
  const std::shared_ptr<EventSink> events_;
  const std::string session_id_;
};

}  // namespace

void start_enrichment_thread(EnrichmentJob job, JobFlagRelease claim) {
  // Were the thread not to start, the claim goes with the closure, clearing the flag.
  spawn_detached([job = std::move(job), claim = std::move(claim)]() mutable {
    run_enrichment_thread(std::move(job), std::move(claim));
  });
}

void run_enrichment_thread(EnrichmentJob job, JobFlagRelease claim) {
  EnrichmentEnding ending(std::move(claim), job.events, job.session_id);
  try {
    Result<db::CatalogDb> db = db::open_database(job.catalogue_path);
    if (!db) {
      fmt::print(stderr, "sorvi: enrichment open db: {}\n", db.error().plain_text());
      ending.failed(db.error());
      return;
    }
    const EnrichmentServices services{.ai = *job.ai, .geocoder = *job.geocoder,
                                      .events = *job.events};
    Result<EnrichmentOutcome> outcome = run_enrichment(*db, job.data_dir, job.data_dir / "thumbs",
                                                       job.session_id, job.mode, services);
    if (outcome) {
      ending.succeeded(*outcome);
    } else {
      fmt::print(stderr, "sorvi: library_enrich: {}\n", outcome.error().full_text());
      ending.failed(outcome.error());
    }
    // The catalogue closes here, after the event.
  } catch (...) {
    if (!ending.ended()) {
      const PanicInfo info = describe_current_exception(std::source_location::current());
      ending.failed(AppError(
          fmt::format("enrichment stopped by an internal error: {}", info.message.value_or("?"))));
    }
    throw;  // on to the thread's boundary, which reports it
  }
}

Result<EnrichmentOutcome> run_enrichment(db::CatalogDb& db, const std::filesystem::path& data_dir,
                                         const std::filesystem::path& thumbs_dir,
                                         std::string_view session_id, EnrichmentMode mode,
                                         const EnrichmentServices& services) {
  const db::AppSettings settings = db::load_settings(db);
  const StepSwitches steps = step_switches(mode, settings);
  Result<std::int64_t> media_count = db::count_media_items(db);
  if (!media_count) return fail(std::move(media_count.error()));
  EnrichmentOutcome outcome;
  const std::uint64_t total = static_cast<std::uint64_t>(std::max<std::int64_t>(*media_count, 0));
  outcome.media_total = total;
  // Only a figure for the interface: a failed count is 0.
  const std::int64_t photos = db::count_media_by_type(db, "photo").value_or(0);
  outcome.photos_total =
      std::min(total, static_cast<std::uint64_t>(std::max<std::int64_t>(photos, 0)));

  fmt::print(stderr, "[enrich] start session={} mode={} media={}\n", session_id,
             mode_log_name(mode), total);
  EnrichmentProgress progress(services.events, std::string(session_id), services.now);

  if (total == 0) {
    progress.message(0, 0, EnrichmentStatus::kLibraryEmpty);
    EnrichmentOutcome empty;
    if (steps.final_matching)
      empty.matched_faces = match_faces(services.ai, db, settings);
    return empty;
  }
  if (steps.faces || steps.final_matching) {
    progress.message(0, total, EnrichmentStatus::kLoadingFaceModels);
    if (Status ready = services.ai.ensure_face_models(data_dir); !ready)
      return fail(std::move(ready.error()));
    progress.message(0, total, EnrichmentStatus::kFaceModelsReady);
  }
  progress.message(0, total, started_status(mode));
  const bool places_online = settings.place_names_online_lookup;
  // The places step may not ask the geocoding service.
  if (steps.places && !places_online) progress.message(0, total, EnrichmentStatus::kPlacesOffline);

  // Declared in this order so that, however the paging ends, the image-text worker is
  // dropped before the face worker, and both before the thread preparing their items.
  PrefetchThread prefetch;
  FaceStep faces(services.ai, db, data_dir, thumbs_dir, prefetch);
  SceneStep scenes(services.ai, db, data_dir, progress, prefetch);
  PlaceStep places(services.geocoder, db, places_online);
  std::uint64_t processed = 0;
  std::int64_t last_id = 0;
  while (processed < total) {
    const std::uint64_t wanted = std::min(kPageSize, total - processed);
    Result<std::vector<MediaItem>> page =
        db::list_media_after_id(db, last_id, static_cast<std::int64_t>(wanted));
    if (!page) return fail(std::move(page.error()));
    // Rows deleted meanwhile end the paging early.
    if (page->empty()) break;
    if (steps.faces) faces.look_at_page(*page);
    for (std::size_t i = 0; i < page->size(); ++i) {
      MediaItem& item = (*page)[i];
      // Both workers look at the item at once (unless they were asked while the item
      // before was stored). The faces step goes first: a video may get its thumbnail,
      // which the scene step then looks at.
      if (steps.faces) faces.ask(item);
      if (steps.scenes) scenes.ask(item, processed, total);
      if (steps.faces) faces.read_answer(item);
      if (steps.scenes) scenes.read_answer(item);
      // The next item's requests go out before this one is stored, so the workers
      // look at it meanwhile.
      if (i + 1 < page->size()) {
        if (steps.faces) faces.ask_ahead((*page)[i + 1]);
        if (steps.scenes) scenes.ask_ahead((*page)[i + 1]);
      }
      if (steps.faces) faces.store(item);
      if (steps.scenes) scenes.store(item);
      if (steps.places) places.run(item);
      ++processed;
      progress.item_handled(processed, total, item.file_path);
      if (processed == total) break;
    }
    last_id = page->back().id;
  }
  scenes.drop_worker();
  faces.drop_worker();
  outcome.faces_ran = faces.ran();
  outcome.clip_ran = scenes.ran();
  outcome.places_ran = places.ran();
  outcome.faces_failed = faces.failures().count();
  outcome.faces_failure = faces.failures().first_cause();
  outcome.clip_failed = scenes.failures().count();
  outcome.clip_failure = scenes.failures().first_cause();
  outcome.places_failed = places.failures().count();
  outcome.places_failure = places.failures().first_cause();
  outcome.places_offline = places.kept_offline();

  if (steps.final_matching) {
    progress.message(total, total, EnrichmentStatus::kMatchingFaces);
    outcome.matched_faces = match_faces(services.ai, db, settings);
  }
  fmt::print(stderr, "[enrich] done faces_ran={} clip_ran={} places_ran={} matched={}\n",
             outcome.faces_ran, outcome.clip_ran, outcome.places_ran, outcome.matched_faces);
  if (outcome.faces_failed + outcome.clip_failed + outcome.places_failed > 0) {
    fmt::print(stderr, "[enrich] failed faces={} clip={} places={}\n", outcome.faces_failed,
               outcome.clip_failed, outcome.places_failed);
  }
  return outcome;
}

}  // namespace sorvi::enrich
