#pragma once
// What the enrichment job asks of the on-device AI: the face models, the two stream
// workers and what they do, the picture a face search looks at, and the final
// matching of faces to people: everything that runs a worker process or a model. The job reaches them only through this
// interface (an image-text analysis is applied to an item as core/ai/scene_labels.h
// says); the AI services implement it (local_enrichment_ai.h), tests pass fakes.
//
// One job uses an EnrichmentAi at a time, from its own thread; implementations need
// not be safe for concurrent use.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/ai/clip_worker.h"
#include "core/db_engine/catalog_db.h"
#include "records/media_item.h"
#include "records/worker_records.h"

namespace sorvi::enrich {

// A running face worker in stream mode. Dropping it ends the child process and waits
// for it.
class FaceWorker {
 public:
  virtual ~FaceWorker() = default;
};

// A running image-text worker in stream mode. Dropping it ends the child process and
// waits for it.
class ClipWorker {
 public:
  virtual ~ClipWorker() = default;
};

// The plain text of a failure whose worker process ended during the request contains
// this, and that of a worker stopped for passing a time or size limit contains
// ai::kWorkerStopped (core/ai/worker_limits.h); the job then drops the worker and starts
// a new one for the next item.
inline constexpr std::string_view kWorkerExited = "exited unexpectedly";

class EnrichmentAi {
 public:
  virtual ~EnrichmentAi() = default;

  // Makes sure the face detector and recogniser files under `data_dir` are present and
  // valid, fetching what is missing (no progress reports). A failure ends the job.
  virtual Status ensure_face_models(const std::filesystem::path& data_dir) = 0;

  // Starts the face worker in stream mode and waits for its ready line.
  virtual Result<std::unique_ptr<FaceWorker>> start_face_stream_worker(
      const std::filesystem::path& data_dir) = 0;

  // The picture whose faces `item` gets: a photo's own file; for a video its first
  // frame, written under `base_dir`'s "video_frames". For a video it may change `item`
  // first (its size from the frame, and a 512-pixel thumbnail in `base_dir` when it has
  // none) and write it.
  virtual Result<std::filesystem::path> face_picture(db::CatalogDb& db,
                                                     const std::filesystem::path& base_dir,
                                                     MediaItem& item) = 0;

  // A face request is sent, and its answer read later, so that the job can store the
  // previous item's faces while the worker looks at the next picture. A worker has at
  // most one request outstanding: every send is followed by its read. `worker` must
  // come from this object.
  virtual Status send_face_request(FaceWorker& worker, const std::filesystem::path& picture) = 0;

  // The faces found in the picture last sent (box in pixels of the upright picture,
  // embedding), best first. When the worker's process ended during the request, the
  // plain text is "face worker exited unexpectedly"; when it was stopped, it ends with
  // ai::kWorkerStopped.
  virtual Result<std::vector<PythonFaceRecord>> read_faces(
      FaceWorker& worker, const std::filesystem::path& picture) = 0;

  // Starts the image-text worker in stream mode with its configuration and waits for
  // its ready line.
  virtual Result<std::unique_ptr<ClipWorker>> run_clip_worker(
      const std::filesystem::path& data_dir) = 0;

  // An analysis of `image` is asked for, and its answer read later, as for faces. The
  // worker's own failure for the image is a failed result, not an error. Errors: "write
  // CLIP worker request" (sending), "read CLIP worker response" or "parse CLIP worker
  // response" over the cause, "CLIP worker exited unexpectedly" when the worker has
  // ended, or a message ending with ai::kWorkerStopped when it was stopped.
  virtual Status send_clip_request(ClipWorker& worker, const std::filesystem::path& image) = 0;
  virtual Result<ai::ClipImageResult> read_clip_answer(ClipWorker& worker) = 0;

  // Assigns unassigned faces the detector scored at least `min_detection_score` to
  // named people whose faces match at least as well as `threshold`, looking at no more
  // than `limit` faces; the number assigned.
  virtual Result<std::uint64_t> match_unassigned_faces(db::CatalogDb& db, double threshold,
                                                       double min_detection_score,
                                                       std::int64_t limit) = 0;
};

}  // namespace sorvi::enrich
