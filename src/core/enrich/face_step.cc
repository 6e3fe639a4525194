#include <fmt/format.h>

#include <cstdio>

#include "core/db/media_store.h"
#include "core/enrich/enrichment_steps.h"

namespace sorvi::enrich {

FaceStep::FaceStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
                   std::filesystem::path thumbs_dir)
    : ai_(ai), db_(db), data_dir_(std::move(data_dir)), thumbs_dir_(std::move(thumbs_dir)) {}

void FaceStep::run(MediaItem& item) {
  if (item.face_count || (item.media_type != "photo" && item.media_type != "video")) return;
  if (!worker_) {
    if (starts_.given_up()) return;
    Result<std::unique_ptr<FaceWorker>> started = ai_.start_face_stream_worker(data_dir_);
    if (!started) {
      fmt::print(stderr, "[enrich] face worker spawn err: {}\n", started.error().full_text());
      if (starts_.failed()) {
        fmt::print(stderr, "[enrich] face worker failed to start {} times in a row; no faces "
                           "this run\n", starts_.limit());
      }
      return;
    }
    starts_.succeeded();
    worker_ = std::move(*started);
  }
  const Status indexed = ai_.index_faces_with_stream_worker(*worker_, db_, thumbs_dir_, item);
  if (!indexed) {
    fmt::print(stderr, "[enrich] faces media_id={} err: {}\n", item.id, indexed.error().full_text());
    if (indexed.error().plain_text().find(kWorkerExited) != std::string::npos) worker_.reset();
    return;
  }
  ++ran_;
  // The new count, so that this item's later writes keep it. A failed read leaves the
  // copy as it was: the row itself holds the count.
  if (Result<std::optional<MediaItem>> row = db::get_media_item_by_id(db_, item.id); row && *row)
    item.face_count = (*row)->face_count;
}

}  // namespace sorvi::enrich
