#include <fmt/format.h>

#include <cstdio>

#include "base/panic.h"
#include "core/ai/face_indexing.h"
#include "core/ai/face_preview.h"
#include "core/db/media_store.h"
#include "core/enrich/enrichment_steps.h"

namespace sorvi::enrich {
namespace {

bool needs_faces(const MediaItem& item) {
  return !item.face_count && (item.media_type == "photo" || item.media_type == "video");
}

}  // namespace

FaceStep::FaceStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
                   std::filesystem::path thumbs_dir, PrefetchThread& prefetch)
    : ai_(ai),
      db_(db),
      data_dir_(std::move(data_dir)),
      thumbs_dir_(std::move(thumbs_dir)),
      prefetch_(prefetch) {}

void FaceStep::ask(MediaItem& item) {
  if (!needs_faces(item) || (sent_ && sent_->item_id == item.id)) return;
  FaceWorker* worker = worker_.get([&] { return ai_.start_face_stream_worker(data_dir_); });
  if (!worker) return;
  send(*worker, item.id, ai_.face_picture(db_, thumbs_dir_, item));
}

void FaceStep::ask_ahead(const MediaItem& next) {
  if (!needs_faces(next) || next.media_type != "photo" || !worker_.running()) return;
  // A photo's picture is its own file: choosing it changes nothing.
  MediaItem copy = next;
  send(*worker_.running(), next.id, ai_.face_picture(db_, thumbs_dir_, copy));
}

void FaceStep::send(FaceWorker& worker, std::int64_t item_id,
                    Result<std::filesystem::path> picture) {
  Request request{.item_id = item_id};
  if (!picture) {
    request.faces = fail(std::move(picture.error()));
  } else {
    request.picture = std::move(*picture);
    if (Status sent = ai_.send_face_request(worker, request.picture); !sent) {
      request.faces = fail(std::move(sent.error()));
      worker_.drop_if_exited(request.faces->error());
    } else {
      // Decoded while the worker looks: the previews need the whole picture.
      request.decoded = prefetch_.submit(
          [picture = request.picture] { return ai::decode_for_face_preview(picture); });
    }
  }
  sent_ = std::move(request);
}

void FaceStep::read_answer(const MediaItem& item) {
  if (!sent_ || sent_->item_id != item.id) return;
  Request request = std::move(*sent_);
  sent_.reset();
  if (!request.faces) {
    FaceWorker* worker = worker_.running();
    if (!worker) panic("a face request outlived its worker");
    request.faces = ai_.read_faces(*worker, request.picture);
    if (!*request.faces) worker_.drop_if_exited(request.faces->error());
  }
  answered_ = std::move(request);
}

void FaceStep::store(MediaItem& item) {
  if (!answered_ || answered_->item_id != item.id) return;
  Request request = std::move(*answered_);
  answered_.reset();
  const Result<std::vector<PythonFaceRecord>>& faces = *request.faces;
  Result<std::uint64_t> stored =
      faces ? ai::store_face_records(db_, item.id, thumbs_dir_, *faces, /*merge=*/false,
                                     std::nullopt, [&] { return request.decoded.get(); })
            : fail(AppError(faces.error()));
  if (!stored) {
    fmt::print(stderr, "[enrich] faces media_id={} err: {}\n", item.id,
               stored.error().full_text());
    return;
  }
  ++ran_;
  // The new count, so that this item's later writes keep it. A failed read leaves the
  // copy as it was: the row itself holds the count.
  if (Result<std::optional<MediaItem>> row = db::get_media_item_by_id(db_, item.id); row && *row)
    item.face_count = (*row)->face_count;
}

}  // namespace sorvi::enrich
