#include <fmt/format.h>

#include <cstdio>

#include "core/ai/face_indexing.h"
#include "core/ai/worker_pictures.h"
#include "core/db/face_queries.h"
#include "core/db/media_store.h"
#include "core/enrich/enrichment_steps.h"

namespace sorvi::enrich {

FaceStep::FaceStep(EnrichmentAi& ai, db::CatalogDb& db, std::filesystem::path data_dir,
                   std::filesystem::path thumbs_dir, PrefetchThread& prefetch)
    : ai_(ai),
      db_(db),
      data_dir_(std::move(data_dir)),
      thumbs_dir_(std::move(thumbs_dir)),
      requests_("face", "faces", prefetch) {}

bool FaceStep::needs_faces(const MediaItem& item) const {
  if (item.media_type != "photo" && item.media_type != "video") return false;
  return !item.face_count || changed_pictures_.contains(item.id);
}

void FaceStep::look_at_page(const std::vector<MediaItem>& page) {
  changed_pictures_.clear();
  // Items whose faces were never looked for go anyway; of those looked for, the ones
  // whose picture changed since go again, with faces found or not (a photo saved
  // sideways or too dark, then mended).
  std::vector<std::int64_t> looked_at;
  for (const MediaItem& item : page) {
    if (item.face_count) looked_at.push_back(item.id);
  }
  Result<std::vector<std::int64_t>> changed =
      db::photos_whose_picture_changed(db_, looked_at);
  if (!changed) {
    fmt::print(stderr, "[enrich] changed pictures: {}\n", changed.error().full_text());
    return;
  }
  changed_pictures_.insert(changed->begin(), changed->end());
}

void FaceStep::ask(MediaItem& item) {
  if (!needs_faces(item) || requests_.sent_for(item.id)) return;
  FaceWorker* worker =
      requests_.slot().get([&] { return ai_.start_face_stream_worker(data_dir_); });
  if (!worker) {
    failures_.failed("the face worker did not start: " + requests_.slot().start_failure());
    return;
  }
  send(*worker, item.id, ai_.face_picture(db_, thumbs_dir_, item));
}

void FaceStep::ask_ahead(const MediaItem& next) {
  FaceWorker* worker = requests_.slot().running();
  if (!needs_faces(next) || next.media_type != "photo" || !worker) return;
  // A photo's picture is its own file: choosing it changes nothing.
  MediaItem copy = next;
  send(*worker, next.id, ai_.face_picture(db_, thumbs_dir_, copy));
}

void FaceStep::send(FaceWorker& worker, std::int64_t item_id,
                    Result<std::filesystem::path> picture) {
  requests_.send(
      worker, item_id, std::move(picture),
      [this](FaceWorker& w, const std::filesystem::path& p) { return ai_.send_face_request(w, p); });
}

void FaceStep::read_answer(const MediaItem& item) {
  requests_.read_answer(item.id, [this](FaceWorker& w, const std::filesystem::path& p) {
    return ai_.read_faces(w, p);
  });
}

void FaceStep::store(MediaItem& item) {
  std::optional<Requests::Request> request = requests_.take_answered(item.id);
  if (!request) return;
  const Result<std::vector<PythonFaceRecord>>& faces = *request->answer;
  // The previews' part of the picture is decoded here, while the worker already looks
  // at the next item.
  Result<std::uint64_t> stored =
      faces ? ai::store_face_records(db_, item.id, request->picture, thumbs_dir_, *faces,
                                     /*merge=*/false, std::nullopt)
            : fail(AppError(faces.error()));
  ai::drop_face_stand_in(request->picture, thumbs_dir_);
  if (!stored) {
    fmt::print(stderr, "[enrich] faces media_id={} err: {}\n", item.id,
               stored.error().full_text());
    failures_.failed(stored.error());
    return;
  }
  ++ran_;
  // The new count, so that this item's later writes keep it. A failed read leaves the
  // copy as it was: the row itself holds the count.
  if (Result<std::optional<MediaItem>> row = db::get_media_item_by_id(db_, item.id); row && *row)
    item.face_count = (*row)->face_count;
}

}  // namespace sorvi::enrich
