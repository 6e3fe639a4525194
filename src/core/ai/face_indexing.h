#pragma once
// Face indexing of one media item: choose the picture to look at (a photo's own file,
// or one frame of a video), have the face worker find and embed its faces, store them
// in the catalogue without a person, write one preview picture per face, and keep the
// item's face_count equal to the number of its face rows.
//
// Stored forms:
//   bbox_json   the box [x, y, width, height] in pixels of the upright picture, each
//               32-bit value widened to 64 bits, compact JSON, shortest digits, whole
//               numbers with ".0": [12.0,30.5,100.0,120.0]
//   embedding   packed little-endian 32-bit floats (core/db_engine/embedding_blob.h)
//   preview     <thumbs>/face_previews/{face id}.jpg, 256 x 256 (face_preview.h),
//               recorded as "thumbs/face_previews/{face id}.jpg", relative to the data
//               folder (core/db/face_previews.h)
//   score       the detector's score of the face (core/db/face_conditions.h)
//   frames      videos are looked at through frames written to <thumbs>/video_frames
//
// Finding the faces of a picture again keeps what the user did with them
// (db::store_faces_of_media): a face found again, in the same picture or in one edited
// since, keeps its id, person and match state; a face the user named stays even where
// the detector no longer finds it; the other old faces of the picture go, previews
// included, unless merging (videos only: the new frame's faces join those stored). The
// rows and the count are stored in one transaction (one commit per picture: every commit
// waits for the disk, and a commit per face made storing cost more than finding the
// faces); then the previews are cut, encoded and written with no lock held and no
// transaction open, and their paths recorded in a second short transaction. A preview
// that cannot be written, or whose path cannot be recorded, is logged and the face kept
// without one (or with its old one); a failure to store the rows ends the call and
// leaves the item's rows and previews as they were.
//
// The functions run on the caller's thread; each reaches the catalogue in short steps
// of statements (db::CatalogSteps), never across a worker run, a decoding, an encoding
// or a file written.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"
#include "core/ai/face_worker.h"
#include "core/db_engine/catalog_db.h"
#include "core/db_engine/catalog_steps.h"
#include "core/media/picture_decoder.h"
#include "records/media_item.h"
#include "records/people_records.h"
#include "records/worker_records.h"

namespace sorvi::ai {

// The stored text of a face box.
std::string face_box_json(const std::array<float, 4>& box);

// The picture to analyse for `item`: a "photo" is its own file, or its stand-in when
// the worker cannot open it (worker_pictures.h; the caller drops it once its faces are
// stored); a "video" gives the
// frame at `frame_secs`, or its first frame, written under <thumbs>/video_frames. For a
// video, the frame's size becomes the item's width and height when they differ, and a
// 512-pixel thumbnail is made from the frame when the item's thumbnail is not such a
// derivative; `item` is updated in place and `item_changed` says so, for the caller to
// write it. A size or thumbnail that cannot be read or made is passed over. Failures:
// "Unsupported media type for face indexing: {type}" (the type compared exactly), the
// video tool's errors. Touches no catalogue, so it runs under no lock.
struct FaceSource {
  std::filesystem::path image;
  bool item_changed = false;
};
Result<FaceSource> choose_face_source(const std::filesystem::path& thumbs, MediaItem& item,
                                      std::optional<double> frame_secs);

// The same, a changed item written back (db::rewrite_media_item): its failure too, and
// "media id not found" when its row is gone or moved since it was read.
Result<std::filesystem::path> face_index_image_source(db::CatalogDb& db,
                                                      const std::filesystem::path& thumbs,
                                                      MediaItem& item,
                                                      std::optional<double> frame_secs);

// Stores the faces found in `image` for the media item (see above); returns how many
// were given. The previews' part of the image is decoded once the rows are stored, with
// no lock held. `catalogue`: the shared catalogue, each step under a hold of its outer
// lock, or one the caller has to itself (the enrichment job's).
Result<std::uint64_t> store_face_records(const db::CatalogSteps& catalogue, std::int64_t media_id,
                                         const std::filesystem::path& image,
                                         const std::filesystem::path& thumbs,
                                         const std::vector<PythonFaceRecord>& faces, bool merge,
                                         std::optional<double> source_frame_secs);

// What the previews of one image's faces are cut from: the part of the image that holds
// them, decoded upright at full size, as decode_for_face_previews (face_preview.h) gives
// it for these faces.
using PreviewPicture = std::function<Result<media::PictureArea>()>;

// The same, the previews cut from what `picture` gives: called at most once, when the
// first preview is made, once the rows are stored, with no lock held.
Result<std::uint64_t> store_face_records(const db::CatalogSteps& catalogue, std::int64_t media_id,
                                         const std::filesystem::path& thumbs,
                                         const std::vector<PythonFaceRecord>& faces, bool merge,
                                         std::optional<double> source_frame_secs,
                                         PreviewPicture picture);

// What one indexing did: the faces stored, and the frame looked at when a video was
// indexed at a given time.
struct FaceIndexOutcome {
  std::uint64_t count = 0;
  std::optional<std::filesystem::path> frame_preview;
};

// Indexes the item through a running stream worker (the enrichment job's). A photo
// always has its faces replaced; a video's new faces carry the frame time. When the
// worker's process ended during the request the message is "face worker exited
// unexpectedly", and when it was stopped it ends with kWorkerStopped: drop the worker
// and start another for the next item.
Result<FaceIndexOutcome> index_faces_with_stream_worker(FaceWorker& worker, db::CatalogDb& db,
                                                        const std::filesystem::path& thumbs,
                                                        MediaItem& item,
                                                        std::optional<double> frame_secs,
                                                        bool merge);

// The body of the face indexing command, on a blocking thread: prepares the face
// models and indexes `item` (as looked up by the command) with a one-shot run. The
// shared catalogue's lock is taken only to write: never while the video tool or the
// worker runs, so a slow or stuck worker holds up no other command (the worker's time
// limits end a stuck one). A photo always has its faces replaced; a video's new faces
// carry the frame time. Logs its start, end and indexing failures. A failure carries
// only its outermost message: the models' preparation's, "poisoned lock: another task
// failed inside", or the indexing's.
Result<FaceIndexResult> face_index_media_blocking(const std::filesystem::path& data_dir,
                                                  const AiSettings& settings,
                                                  const std::filesystem::path& thumbs,
                                                  db::SharedDb& shared, MediaItem item,
                                                  std::int64_t media_id,
                                                  std::optional<double> frame_secs,
                                                  std::optional<bool> merge_with_existing);

// What finds the faces of one picture: a one-shot run, or a request to a running
// stream worker.
using FindFaces =
    std::function<Result<std::vector<PythonFaceRecord>>(const std::filesystem::path& image)>;

// The same, the faces found by `find_faces` in place of a one-shot run; called on the
// caller's thread, with no lock held.
Result<FaceIndexResult> face_index_media_blocking(
    const std::filesystem::path& data_dir, const AiSettings& settings,
    const std::filesystem::path& thumbs, db::SharedDb& shared, MediaItem item,
    std::int64_t media_id, std::optional<double> frame_secs,
    std::optional<bool> merge_with_existing, const FindFaces& find_faces);

// The body of the command that prepares the face models; logs its start and outcome.
// A failure carries only its outermost message.
Status face_ensure_models_blocking(const std::filesystem::path& data_dir,
                                   const AiSettings& settings);

}  // namespace sorvi::ai
