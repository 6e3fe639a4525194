/*
 * Lets the enrichment job use the program's AI services through the EnrichmentAi interface.
 * Starting a worker wraps the service's own worker object in a holder, which the job owns and
 * knows only by its interface; each later request or read hands that holder back, and it is cast
 * to its real type to reach the worker inside. Errors pass through as results, and the one state
 * shared by the calls is the settings given at construction.
 */
#include "core/enrich/local_enrichment_ai.h"

#include "core/ai/face_indexing.h"
#include "core/ai/face_matching.h"
#include "core/ai/face_models.h"
#include "core/ai/face_worker.h"

namespace sorvi::enrich {
namespace {

// A worker of the AI services behind the job's interface for it; dropping it drops
// the worker, which ends its process.
template <class Interface, class Worker>
class HeldWorker final : public Interface {
 public:
  // Takes the worker over by move, so the holder is its one owner and a move-only worker type will
  // do.
  explicit HeldWorker(Worker worker) : worker_(std::move(worker)) {}
  // The reference is good only while the holder lives; callers use it within one call and don't
  // keep it.
  Worker& worker() { return worker_; }

 private:
  Worker worker_;
};

using LocalFaceWorker = HeldWorker<FaceWorker, ai::FaceWorker>;
using LocalClipWorker = HeldWorker<ClipWorker, ai::ClipWorker>;

class LocalEnrichmentAi final : public EnrichmentAi {
 public:
  explicit LocalEnrichmentAi(ai::AiSettings settings) : settings_(std::move(settings)) {}

  Status ensure_face_models(const std::filesystem::path& data_dir) override {
    return ai::ensure_face_models(data_dir, nullptr, settings_);
  }

  Result<std::unique_ptr<FaceWorker>> start_face_stream_worker(
      const std::filesystem::path& data_dir) override {
    Result<ai::FaceWorker> started = ai::start_face_stream_worker(data_dir, settings_);
    // The error is moved out before anything touches the value: a failed start yields no holder at
    // all, not an empty one.
    if (!started) return fail(std::move(started.error()));
    return std::make_unique<LocalFaceWorker>(std::move(*started));
  }

  Result<std::filesystem::path> face_picture(db::CatalogDb& db,
                                             const std::filesystem::path& base_dir,
                                             MediaItem& item) override {
    // The item goes on as a mutable reference, so a caller that must keep its own item unchanged
    // passes a copy, as the faces step does when it asks ahead.
    return ai::face_index_image_source(db, base_dir, item, std::nullopt);
  }

  // Every worker the job holds was started by this object.
  Status send_face_request(FaceWorker& worker, const std::filesystem::path& picture) override {
    // The cast is not checked at run time. It holds only for a worker made by
    // start_face_stream_worker above; another FaceWorker implementation passed here would be
    // undefined behaviour.
    return ai::send_face_request(static_cast<LocalFaceWorker&>(worker).worker(), picture);
  }

  Result<std::vector<PythonFaceRecord>> read_faces(FaceWorker& worker,
                                                   const std::filesystem::path& picture) override {
    // The picture must be the one the request was sent with, as the answer is read for it; the
    // clip answer below needs no path.
    return ai::read_face_answer(static_cast<LocalFaceWorker&>(worker).worker(), picture);
  }

  Result<std::unique_ptr<ClipWorker>> run_clip_worker(
      const std::filesystem::path& data_dir) override {
    Result<ai::ClipWorker> started = ai::run_clip_worker(data_dir, settings_);
    if (!started) return fail(std::move(started.error()));
    return std::make_unique<LocalClipWorker>(std::move(*started));
  }

  Status send_clip_request(ClipWorker& worker, const std::filesystem::path& image) override {
    return ai::send_clip_request(static_cast<LocalClipWorker&>(worker).worker(), image);
  }

  Result<ai::ClipImageResult> read_clip_answer(ClipWorker& worker) override {
    return ai::read_clip_answer(static_cast<LocalClipWorker&>(worker).worker());
  }

  Result<std::uint64_t> match_unassigned_faces(db::CatalogDb& db, double threshold,
                                               double min_detection_score,
                                               std::int64_t limit) override {
    Result<std::int64_t> matched =
        ai::match_unassigned_faces(db, threshold, min_detection_score, limit);
    if (!matched) return fail(std::move(matched.error()));
    // The service counts in a signed type and the interface in an unsigned one, so the cast relies
    // on a count of zero or more.
    return static_cast<std::uint64_t>(*matched);
  }

 private:
  // Fixed for the object's life, so the model check and both kinds of worker go by the same
  // settings.
  const ai::AiSettings settings_;
};

}  // namespace

std::shared_ptr<EnrichmentAi> make_local_enrichment_ai(ai::AiSettings settings) {
  return std::make_shared<LocalEnrichmentAi>(std::move(settings));
}

}  // namespace sorvi::enrich
