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
  FaceWorker* worker = worker_.get([&] { return ai_.start_face_stream_worker(data_dir_); });
  if (!worker) return;
  const Status indexed = ai_.index_faces_with_stream_worker(*worker, db_, thumbs_dir_, item);
  if (!indexed) {
    fmt::print(stderr, "[enrich] faces media_id={} err: {}\n", item.id,
               indexed.error().full_text());
    worker_.drop_if_exited(indexed.error());
    return;
  }
  ++ran_;
  // The new count, so that this item's later writes keep it. A failed read leaves the
  // copy as it was: the row itself holds the count.
  if (Result<std::optional<MediaItem>> row = db::get_media_item_by_id(db_, item.id); row && *row)
    item.face_count = (*row)->face_count;
}

}  // namespace sorvi::enrich
