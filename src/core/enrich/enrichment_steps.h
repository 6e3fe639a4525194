#pragma once
// The three per-item steps of the enrichment job (internal to the job). Each step
// handles an item only when the item needs it, writes its own diagnostic lines
// ("[enrich] ...") on failure and leaves the item's other steps alone; nothing is
// retried for the same item in one run. The item is the job's in-memory copy of its
// row: a step that changes and writes it leaves the copy as written, so later steps
// keep what earlier ones stored.
//
// One thread at a time (the job's).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/db_engine/catalog_db.h"
#include "core/enrich/enrichment_ai.h"
#include "core/enrich/enrichment_progress.h"
#include "core/enrich/failure_streak.h"
#include "core/enrich/prefetch_thread.h"
#include "core/enrich/step_failures.h"
#include "core/enrich/worker_requests.h"
#include "core/places/geocoder.h"
#include "records/media_item.h"
#include "records/worker_records.h"

namespace sorvi::enrich {

// Geocoding failures in a row after which the run makes no more requests.
inline constexpr int kGeocoderFailureLimit = 5;

// The two worker steps run in parts, so that a worker is never left idle while the
// job stores what the previous item got (worker_requests.h):
//
//   ask(item)          in the item's turn: starts the worker when none runs (a failed
//                      start is written, and the item goes without) and sends it the
//                      item's picture
//   ask_ahead(next)    instead, while the item before is stored: the same for a photo,
//                      whose picture is its own file, but only when a worker runs
//                      already, so that worker starts (and their messages) keep their
//                      place between the items
//   read_answer(item)  reads the answer to the item's request
//   store(item)        writes the failure or stores what the answer holds
//
// Each call passes over an item the step has nothing for.

// Faces of photos and videos whose face count is unknown (a stored 0 counts as done),
// and of photos whose picture changed since their faces were looked for, found or not
// (an edit outside Sorvi, which the scan took in): those are looked at again, and what
// the user named is carried into the new picture (core/db/face_store.h).
class FaceStep {
 public:
  FaceStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
           std::filesystem::path thumbs_dir, PrefetchThread& prefetch);

  // Before the items of a page are handled: which of them changed their picture. A
  // failed look is written and taken as none changed.
  void look_at_page(const std::vector<MediaItem>& page);

  void ask(MediaItem& item);
  void ask_ahead(const MediaItem& next);
  void read_answer(const MediaItem& item);
  void store(MediaItem& item);
  // Ends the worker, if one runs.
  void drop_worker() { requests_.slot().drop(); }
  std::uint64_t ran() const { return ran_; }
  const StepFailures& failures() const { return failures_; }

 private:
  // Nothing is prepared ahead: the previews need a picture only when it has faces, and
  // then only the part that holds them, which the answer tells.
  using Requests = WorkerRequests<FaceWorker, std::vector<PythonFaceRecord>>;

  void send(FaceWorker& worker, std::int64_t item_id, Result<std::filesystem::path> picture);
  bool needs_faces(const MediaItem& item) const;

  EnrichmentAi& ai_;
  db::CatalogDb& db_;
  const std::filesystem::path data_dir_;
  const std::filesystem::path thumbs_dir_;
  Requests requests_;
  std::uint64_t ran_ = 0;
  StepFailures failures_;
  // The items of the current page whose picture changed since their faces were found.
  std::unordered_set<std::int64_t> changed_pictures_;
};

// Scene labels, indoor/outdoor, capture kind, aesthetic score and image-text embedding
// of photos, and of videos through their thumbnail, whose scene tags are missing.
class SceneStep {
 public:
  SceneStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
            EnrichmentProgress& progress, PrefetchThread& prefetch);

  // `done` and `total` go into the message sent while a worker starts. For a video,
  // after the faces step asked for it: that may have given it its thumbnail.
  void ask(const MediaItem& item, std::uint64_t done, std::uint64_t total);
  void ask_ahead(const MediaItem& next);
  void read_answer(const MediaItem& item);
  void store(MediaItem& item);
  void drop_worker() { requests_.slot().drop(); }
  std::uint64_t ran() const { return ran_; }
  const StepFailures& failures() const { return failures_; }

 private:
  // Beside each request, the image's aesthetic score.
  using Requests = WorkerRequests<ClipWorker, ai::ClipImageResult, Result<double>>;

  void send(ClipWorker& worker, std::int64_t item_id, std::filesystem::path image);

  EnrichmentAi& ai_;
  db::CatalogDb& db_;
  const std::filesystem::path data_dir_;
  EnrichmentProgress& progress_;
  Requests requests_;
  std::uint64_t ran_ = 0;
  StepFailures failures_;
};

// Country and city of items with coordinates and no country, through the
// reverse-geocode cache; coordinates of the place names of items without any, into
// the place cache. The network is asked only when a cache misses and `online` allows
// it: with online look-ups off, coordinates never leave the machine, and the items
// that would have needed the service are only counted.
class PlaceStep {
 public:
  PlaceStep(const places::Geocoder& geocoder, db::CatalogDb& db, bool online);

  void run(MediaItem& item);
  std::uint64_t ran() const { return ran_; }
  const StepFailures& failures() const { return failures_; }
  // Items left without a look-up because online look-ups are off.
  std::uint64_t kept_offline() const { return kept_offline_; }

 private:
  void name_coordinates(MediaItem& item, double lat, double lon);
  void locate_place_name(const MediaItem& item);
  // Whether the service may be asked now; counts the item when it may not.
  bool may_ask();
  // Counts a failed request; says so once when the run gives up on the service.
  void geocoder_failed(const AppError& error);

  const places::Geocoder& geocoder_;
  db::CatalogDb& db_;
  const bool online_;
  StepFailures failures_;
  std::uint64_t kept_offline_ = 0;
  FailureStreak geocoder_failures_{kGeocoderFailureLimit};
  // Place keys the service knew nothing of in this run: asked once per run.
  std::unordered_set<std::string> unknown_places_;
  std::uint64_t ran_ = 0;
};

}  // namespace sorvi::enrich
