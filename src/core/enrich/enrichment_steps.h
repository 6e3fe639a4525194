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
#include <string>
#include <unordered_set>

#include "core/db/catalog_db.h"
#include "core/enrich/enrichment_ai.h"
#include "core/enrich/enrichment_progress.h"
#include "core/enrich/failure_streak.h"
#include "core/enrich/worker_slot.h"
#include "core/places/geocoder.h"
#include "records/media_item.h"

namespace sorvi::enrich {

// Geocoding failures in a row after which the run makes no more requests.
inline constexpr int kGeocoderFailureLimit = 5;

// Faces of photos and videos whose face count is unknown (a stored 0 counts as done).
class FaceStep {
 public:
  FaceStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
           std::filesystem::path thumbs_dir);

  void run(MediaItem& item);
  // Ends the worker, if one runs.
  void drop_worker() { worker_.drop(); }
  std::uint64_t ran() const { return ran_; }

 private:
  EnrichmentAi& ai_;
  db::CatalogDb& db_;
  const std::filesystem::path data_dir_;
  const std::filesystem::path thumbs_dir_;
  WorkerSlot<FaceWorker> worker_{"face", "faces"};
  std::uint64_t ran_ = 0;
};

// Scene labels, indoor/outdoor, capture kind, aesthetic score and image-text embedding
// of photos, and of videos through their thumbnail, whose scene tags are missing.
class SceneStep {
 public:
  SceneStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
            EnrichmentProgress& progress);

  // `done` and `total` go into the message sent while a worker starts.
  void run(MediaItem& item, std::uint64_t done, std::uint64_t total);
  void drop_worker() { worker_.drop(); }
  std::uint64_t ran() const { return ran_; }

 private:
  EnrichmentAi& ai_;
  db::CatalogDb& db_;
  const std::filesystem::path data_dir_;
  EnrichmentProgress& progress_;
  WorkerSlot<ClipWorker> worker_{"clip", "scene tags"};
  std::uint64_t ran_ = 0;
};

// Country and city of items with coordinates and no country, through the
// reverse-geocode cache; coordinates of the place names of items without any, into
// the place cache. The network is asked only when a cache misses.
class PlaceStep {
 public:
  PlaceStep(const places::Geocoder& geocoder, db::CatalogDb& db);

  void run(MediaItem& item);
  std::uint64_t ran() const { return ran_; }

 private:
  void name_coordinates(MediaItem& item, double lat, double lon);
  void locate_place_name(const MediaItem& item);
  // Counts a failed request; says so once when the run gives up on the service.
  void geocoder_failed();

  const places::Geocoder& geocoder_;
  db::CatalogDb& db_;
  FailureStreak geocoder_failures_{kGeocoderFailureLimit};
  // Place keys the service knew nothing of in this run: asked once per run.
  std::unordered_set<std::string> unknown_places_;
  std::uint64_t ran_ = 0;
};

}  // namespace sorvi::enrich
