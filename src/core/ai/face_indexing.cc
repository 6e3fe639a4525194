#include "core/ai/face_indexing.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <system_error>

#include "base/context_messages.h"
#include "base/json_codec.h"
#include "base/text.h"
#include "core/ai/face_models.h"
#include "core/ai/face_preview.h"
#include "core/ai/worker_pictures.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/face_previews.h"
#include "core/db/face_queries.h"
#include "core/db/face_store.h"
#include "core/db/media_store.h"
#include "core/media/derivative_cache.h"
#include "core/media/image_info.h"
#include "core/media/picture_decoder.h"
#include "core/system/atomic_file.h"
#include "core/video/video_tool.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

// A thumbnail path with this ending is left alone by fill_video_details. One with another ending,
// or none at all, gets a new thumbnail from the frame.
constexpr std::string_view kThumbnailSuffix = "_512_o3.jpg";

using Clock = std::chrono::steady_clock;

// Whole milliseconds for the log, rounded: 1234.6 ms gives "1235". The clock is a steady one, so a
// change of the system time cannot bend the figure.
std::string elapsed_ms(Clock::time_point since) {
  return fmt::format("{:.0f}",
                     std::chrono::duration<double, std::milli>(Clock::now() - since).count());
}

// The upright picture the previews of one call are cut from, obtained once, on the
// first face that needs it.
class PreviewSource {
 public:
  explicit PreviewSource(PreviewPicture picture) : get_picture_(std::move(picture)) {}

  // The preview of `box` to be written to `out` (named in the failure of an encoding).
  Result<std::string> jpeg(const std::array<float, 4>& box, const fs::path& out) {
    // The result is kept whether it is a picture or a failure. A picture that cannot be decoded is
    // therefore tried once, and the remaining faces get the same error without another decoding.
    if (!picture_) picture_ = get_picture_();
    // The error is copied, not moved: the kept one must stay whole for the next face.
    if (!*picture_) return fail(AppError(picture_->error()));
    const media::PictureArea& picture = **picture_;
    // A box that yields no square fails this face alone; the picture stays for the others.
    Result<PreviewSquare> square = face_preview_square(box, picture.width, picture.height);
    if (!square) return fail(std::move(square.error()));
    return add_context(face_preview_jpeg(picture, *square), context_write_face_preview(out));
  }

 private:
  PreviewPicture get_picture_;
  std::optional<Result<media::PictureArea>> picture_;
};

// One decoding serves all previews of a picture, so the decoder is given every box at once to know
// which part to cover.
std::vector<std::array<float, 4>> boxes_of(const std::vector<PythonFaceRecord>& faces) {
  std::vector<std::array<float, 4>> boxes;
  boxes.reserve(faces.size());
  for (const PythonFaceRecord& face : faces) boxes.push_back(face.bbox);
  return boxes;
}

void log_preview_failure(std::int64_t id, const fs::path& path, const AppError& error) {
  std::fprintf(stderr, "[face] preview write failed face_id=%lld path=%s: %s\n",
               static_cast<long long>(id), display_path(path).c_str(), error.full_text().c_str());
}

// The frame's size and a thumbnail from it, for a video whose row lacks them; a
// failure of either is passed over. True when the item changed.
bool fill_video_details(MediaItem& item, const fs::path& frame, const fs::path& thumbs) {
  // The whole item is compared at the end, so setting a value it already had is no change. A row
  // at 1920 x 1080 with a fitting thumbnail, whose frame reads 1920 x 1080, gives false and costs
  // no catalogue write.
  const MediaItem before = item;
  if (Result<media::ImageInfo> info = media::read_image_info(frame)) {
    item.width = static_cast<std::int32_t>(info->width);
    item.height = static_cast<std::int32_t>(info->height);
  }
  if (!item.thumbnail_path || !item.thumbnail_path->ends_with(kThumbnailSuffix)) {
    // When this fails the item keeps the thumbnail path it had, or none, and the new size still
    // counts as a change.
    if (Result<fs::path> thumbnail =
            media::get_or_create_derivative(frame, thumbs, media::kThumbnailSize)) {
      item.thumbnail_path = display_path(*thumbnail);
    }
  }
  return item != before;
}

// Builds a fresh error from the one message, so the causes beneath it do not reach the caller of a
// command.
AppError outermost_only(const AppError& error) { return AppError(error.plain_text()); }

// Writes the item the face source changed (a video's size and thumbnail from its
// frame) into its row, unless the row is gone or moved since it was read: no file
// archived or renamed meanwhile gets a row back.
Status store_changed_item(db::CatalogDb& db, const MediaItem& item) {
  // Two different failures: the statement itself failing, which passes on its own error, and a
  // write that matched no row, which comes back as false.
  Result<bool> written = db::rewrite_media_item(db, item);
  if (!written) return fail(std::move(written.error()));
  if (!*written) return fail("media id not found");
  return {};
}

// Indexing against the shared catalogue, its lock taken only around the writes: the
// item stored with its new size and thumbnail, then its faces.
Result<FaceIndexOutcome> index_faces_unlocked(const FindFaces& find_faces, const fs::path& thumbs,
                                              db::SharedDb& shared, MediaItem& item,
                                              std::optional<double> frame_secs, bool merge) {
  Result<FaceSource> source = choose_face_source(thumbs, item, frame_secs);
  if (!source) return fail(std::move(source.error()));
  if (source->item_changed) {
    auto catalogue = shared->lock();
    if (!catalogue) return fail(std::move(catalogue.error()));
    if (Status stored = store_changed_item(**catalogue, item); !stored) {
      return fail(std::move(stored.error()));
    }
  }
  const bool is_video = item.media_type == "video";
  FaceIndexOutcome outcome;
  // A photo asked for with a frame time gets no frame preview, and neither does a video looked at
  // through its first frame.
  if (frame_secs && is_video) outcome.frame_preview = source->image;

  Result<std::vector<PythonFaceRecord>> faces = find_faces(source->image);
  if (!faces) {
    drop_face_stand_in(source->image, thumbs);
    return fail(std::move(faces.error()));
  }
  // Merging and the frame time are for videos. A photo asked for with merge true and 3.5 seconds
  // is stored with merge false and no time, so its old faces are replaced.
  Result<std::uint64_t> count =
      store_face_records(db::CatalogSteps(shared), item.id, source->image, thumbs, *faces,
                         merge && is_video, is_video ? frame_secs : std::nullopt);
  // Dropped after storing, because the previews are cut from this image, and before the count is
  // checked, so that a failed storing drops it too.
  drop_face_stand_in(source->image, thumbs);
  if (!count) return fail(std::move(count.error()));
  outcome.count = *count;
  return outcome;
}

// Encodes the previews of the faces stored under `ids` and writes them together (the
// disk is waited for once, not once per face); the previews written. A preview that
// cannot be cut, encoded or written is logged and left out.
std::vector<db::FacePreview> write_face_previews(PreviewSource& source, const fs::path& previews,
                                                 const std::vector<PythonFaceRecord>& faces,
                                                 const std::vector<std::int64_t>& ids) {
  std::vector<std::string> jpegs;
  std::vector<system::FileContents> files;
  std::vector<std::int64_t> ids_of_files;
  // At most this many strings are added, so the vector does not move them while it grows, and
  // whatever `files` refers to in them stays valid.
  jpegs.reserve(ids.size());
  // The id at i belongs to the face at i, so `ids` must be in the order of `faces`. The shorter of
  // the two ends the loop.
  for (std::size_t i = 0; i < ids.size() && i < faces.size(); ++i) {
    const fs::path path = previews / fmt::format("{}.jpg", ids[i]);
    Result<std::string> jpeg = source.jpeg(faces[i].bbox, path);
    if (!jpeg) {
      log_preview_failure(ids[i], path, jpeg.error());
      continue;
    }
    // These three grow together, and only for a preview that was encoded. With ids 7, 8 and 9
    // where 8 fails, `files` holds 7.jpg and 9.jpg and `ids_of_files` holds 7 and 9, so place 1
    // below means face 9, not 8.
    jpegs.push_back(std::move(*jpeg));
    files.push_back({path, jpegs.back()});
    ids_of_files.push_back(ids[i]);
  }
  const std::vector<Status> written = system::write_files_atomically(files);
  std::vector<db::FacePreview> done;
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (!written[f]) {
      // The write's error gets the same context an encoding failure carries, so both read alike in
      // the log.
      log_preview_failure(ids_of_files[f], files[f].destination,
                          AppError(written[f].error())
                              .with_context(context_write_face_preview(files[f].destination)()));
      continue;
    }
    // The recorded path is made from the file name alone, so it does not depend on where the
    // thumbnail folder lies.
    done.push_back(
        {ids_of_files[f], db::stored_face_preview_path(files[f].destination.filename().string())});
  }
  return done;
}

}  // namespace

// Widening shows the 32-bit value exactly as held: a coordinate of 0.1f is written as
// 0.10000000149011612, not as 0.1.
std::string face_box_json(const std::array<float, 4>& box) {
  const std::array<double, 4> widened{box[0], box[1], box[2], box[3]};
  return to_json_text(widened);
}

Result<FaceSource> choose_face_source(const fs::path& thumbs, MediaItem& item,
                                      std::optional<double> frame_secs) {
  if (item.media_type == "photo") {
    // A photo returns from this branch with the item untouched and `item_changed` false.
    if (workers_open_picture(item.file_path)) return FaceSource{.image = fs::path(item.file_path)};
    Result<fs::path> stand_in = write_face_stand_in(item.file_path, thumbs);
    if (!stand_in) return fail(std::move(stand_in.error()));
    return FaceSource{.image = std::move(*stand_in)};
  }
  if (item.media_type != "video") {
    return fail("Unsupported media type for face indexing: {}", item.media_type);
  }
  const fs::path folder = thumbs / "video_frames";
  // What counts is whether a time was given, not its value: 0.0 asks for the frame at zero
  // seconds, and no time asks for the first frame.
  Result<fs::path> frame = frame_secs ? video::extract_frame_at(item.file_path, folder, *frame_secs)
                                      : video::extract_first_frame(item.file_path, folder);
  if (!frame) return fail(std::move(frame.error()));
  // Must come before the frame's path is moved into the result, as it reads the frame from that
  // path.
  const bool changed = fill_video_details(item, *frame, thumbs);
  return FaceSource{.image = std::move(*frame), .item_changed = changed};
}

Result<fs::path> face_index_image_source(db::CatalogDb& db, const fs::path& thumbs, MediaItem& item,
                                         std::optional<double> frame_secs) {
  Result<FaceSource> source = choose_face_source(thumbs, item, frame_secs);
  if (!source) return fail(std::move(source.error()));
  if (source->item_changed) {
    // When this fails, `item` already has its new size and thumbnail in memory though the row does
    // not.
    if (Status stored = store_changed_item(db, item); !stored) {
      return fail(std::move(stored.error()));
    }
  }
  return std::move(source->image);
}

Result<std::uint64_t> store_face_records(const db::CatalogSteps& catalogue, std::int64_t media_id,
                                         const fs::path& image, const fs::path& thumbs,
                                         const std::vector<PythonFaceRecord>& faces, bool merge,
                                         std::optional<double> source_frame_secs) {
  // The lambda refers to `image` and `faces` without copying them. That holds because the other
  // overload calls it, if at all, before it returns.
  return store_face_records(catalogue, media_id, thumbs, faces, merge, source_frame_secs,
                            [&] { return decode_for_face_previews(image, boxes_of(faces)); });
}

Result<std::uint64_t> store_face_records(const db::CatalogSteps& catalogue, std::int64_t media_id,
                                         const fs::path& thumbs,
                                         const std::vector<PythonFaceRecord>& faces, bool merge,
                                         std::optional<double> source_frame_secs,
                                         PreviewPicture picture) {
  const fs::path previews = db::face_preview_dir(thumbs);
  std::vector<db::NewFace> rows;
  rows.reserve(faces.size());
  // The rows are encoded before the catalogue step begins, which keeps this work out of the time
  // the lock is held.
  for (const PythonFaceRecord& face : faces) {
    rows.push_back(
        {face_box_json(face.bbox), db::encode_half_embedding(face.embedding), face.score});
  }
  Result<db::StoredFaces> stored = catalogue.run([&](db::CatalogDb& db) {
    return db::store_faces_of_media(db, media_id, rows, merge, source_frame_secs);
  });
  if (!stored) return fail(std::move(stored.error()));
  // A failed storing has returned by now, so the old files are deleted only once the rows are
  // stored. Deleting before the new previews are written means a name used again ends up with its
  // new file.
  db::remove_face_previews(stored->dropped_previews, previews);

  // No lock is held while the picture is decoded and the previews encoded and written.
  std::error_code ignored;  // a folder that cannot be made fails each preview, which is logged
  fs::create_directories(previews, ignored);
  // Nothing is decoded yet. With no faces the picture is never asked for.
  PreviewSource source(std::move(picture));
  const std::vector<db::FacePreview> written =
      write_face_previews(source, previews, faces, stored->ids);
  Result<std::vector<std::string>> unnamed = catalogue.run([&](db::CatalogDb& db) {
    return db::record_face_previews(db, written, previews);
  });
  if (!unnamed) {
    // The faces stay stored, without their new previews; each file left is named after
    // its face, and written again when the picture is looked at again.
    for (const db::FacePreview& preview : written) {
      std::fprintf(stderr, "[face] preview path db face_id=%lld: %s\n",
                   static_cast<long long>(preview.face_id), unnamed.error().full_text().c_str());
    }
    return faces.size();
  }
  // The files handed back by the second step go only after it succeeded; on failure the return
  // above leaves them on disk.
  db::remove_face_previews(*unnamed, previews);
  return faces.size();
}

// Follows index_faces_unlocked step for step, but takes no lock: `db` must be the caller's to use
// for the whole call, the worker's run included.
Result<FaceIndexOutcome> index_faces_with_stream_worker(FaceWorker& worker, db::CatalogDb& db,
                                                        const fs::path& thumbs, MediaItem& item,
                                                        std::optional<double> frame_secs,
                                                        bool merge) {
  Result<fs::path> image = face_index_image_source(db, thumbs, item, frame_secs);
  if (!image) return fail(std::move(image.error()));
  const bool is_video = item.media_type == "video";
  FaceIndexOutcome outcome;
  if (frame_secs && is_video) outcome.frame_preview = *image;
  Result<std::vector<PythonFaceRecord>> faces = face_stream_request(worker, *image);
  if (!faces) {
    drop_face_stand_in(*image, thumbs);
    return fail(std::move(faces.error()));
  }
  Result<std::uint64_t> count = store_face_records(
      db, item.id, *image, thumbs, *faces, merge && is_video, is_video ? frame_secs : std::nullopt);
  drop_face_stand_in(*image, thumbs);
  if (!count) return fail(std::move(count.error()));
  outcome.count = *count;
  return outcome;
}

Result<FaceIndexResult> face_index_media_blocking(const fs::path& data_dir,
                                                  const AiSettings& settings,
                                                  const fs::path& thumbs, db::SharedDb& shared,
                                                  MediaItem item, std::int64_t media_id,
                                                  std::optional<double> frame_secs,
                                                  std::optional<bool> merge_with_existing) {
  // The id is copied here because `item` is moved away in the call below. The folder and settings
  // are held by reference, which suffices as the function is used only during that call.
  const FindFaces one_shot = [&data_dir, &settings, id = item.id](const fs::path& image) {
    return run_face_worker(data_dir, settings, id, image);
  };
  return face_index_media_blocking(data_dir, settings, thumbs, shared, std::move(item), media_id,
                                   frame_secs, merge_with_existing, one_shot);
}

// `media_id` serves the log lines alone; the rows are stored under `item.id`, so the two should
// name the same item.
Result<FaceIndexResult> face_index_media_blocking(
    const fs::path& data_dir, const AiSettings& settings, const fs::path& thumbs,
    db::SharedDb& shared, MediaItem item, std::int64_t media_id, std::optional<double> frame_secs,
    std::optional<bool> merge_with_existing, const FindFaces& find_faces) {
  const Clock::time_point started = Clock::now();
  std::fprintf(stderr, "[face] index start media_id=%lld type=%s path=%s (Python ONNX Runtime)\n",
               static_cast<long long>(media_id), item.media_type.c_str(), item.file_path.c_str());
  if (Status models = ensure_face_models(data_dir, nullptr, settings); !models) {
    return fail(outermost_only(models.error()));
  }
  std::fprintf(stderr, "[face] models verified media_id=%lld\n", static_cast<long long>(media_id));
  // A catalogue another task broke is refused before any work is started for it.
  if (auto catalogue = shared->lock(); !catalogue) return fail(std::move(catalogue.error()));

  Result<FaceIndexOutcome> indexed = index_faces_unlocked(
      find_faces, thumbs, shared, item, frame_secs, merge_with_existing.value_or(false));
  if (!indexed) {
    std::fprintf(stderr, "[face] index failed media_id=%lld: %s\n",
                 static_cast<long long>(media_id), indexed.error().plain_text().c_str());
    return fail(outermost_only(indexed.error()));
  }
  FaceIndexResult result{.count = indexed->count};
  if (indexed->frame_preview) result.frame_preview_path = display_path(*indexed->frame_preview);
  // Stays empty for a video indexed through its first frame, since no time was asked for.
  if (item.media_type == "video") result.indexed_frame_secs = frame_secs;
  std::fprintf(stderr, "[face] index done media_id=%lld faces=%llu total_ms=%s\n",
               static_cast<long long>(media_id), static_cast<unsigned long long>(result.count),
               elapsed_ms(started).c_str());
  return result;
}

// Indexing runs the same preparation itself before its item, so it does not rely on this having
// been called first.
Status face_ensure_models_blocking(const fs::path& data_dir, const AiSettings& settings) {
  std::fprintf(stderr, "[face] ensure models start\n");
  const Clock::time_point started = Clock::now();
  if (Status models = ensure_face_models(data_dir, nullptr, settings); !models) {
    std::fprintf(stderr, "[face] ensure models failed: %s\n", models.error().plain_text().c_str());
    return fail(outermost_only(models.error()));
  }
  std::fprintf(stderr, "[face] ensure models done total_ms=%s\n", elapsed_ms(started).c_str());
  return {};
}

}  // namespace sorvi::ai
