#include "core/enrich/local_enrichment_ai.h"

#include "base/panic.h"
#include "core/ai/face_models.h"

namespace sorvi::enrich {
namespace {

// TODO: face indexing with the stream worker, the image-text worker, reading its labels
// and matching faces to people are being built beside this job; until they are
// wired in here, the job prepares the face models, finds its workers unavailable (and,
// after a few tries, stops asking for them) and still names places.
constexpr std::string_view kNotYet = "not available in this build yet";

class LocalEnrichmentAi final : public EnrichmentAi {
 public:
  explicit LocalEnrichmentAi(ai::AiSettings settings) : settings_(std::move(settings)) {}

  Status ensure_face_models(const std::filesystem::path& data_dir) override {
    return ai::ensure_face_models(data_dir, nullptr, settings_);
  }
  Result<std::unique_ptr<FaceWorker>> start_face_stream_worker(
      const std::filesystem::path&) override {
    return fail("face worker: {}", kNotYet);
  }
  Status index_faces_with_stream_worker(FaceWorker&, db::CatalogDb&, const std::filesystem::path&,
                                        MediaItem&) override {
    panic("face indexing without a face worker");
  }
  Result<std::unique_ptr<ClipWorker>> run_clip_worker(const std::filesystem::path&) override {
    return fail("CLIP worker: {}", kNotYet);
  }
  Result<PythonClipItem> clip_worker_analyze(ClipWorker&, const std::filesystem::path&) override {
    panic("image analysis without a CLIP worker");
  }
  void labels_to_json(MediaItem&, std::span<const PythonClipLabel>,
                      const std::optional<std::string>&, std::optional<double>) override {
    panic("scene labels without a CLIP worker");
  }
  std::optional<std::string> capture_kind_from_labels(std::span<const PythonClipLabel>) override {
    panic("capture kind without a CLIP worker");
  }
  Result<std::uint64_t> match_unassigned_faces(db::CatalogDb&, double, std::int64_t) override {
    return fail("matching faces to people: {}", kNotYet);
  }

 private:
  const ai::AiSettings settings_;
};

}  // namespace

std::shared_ptr<EnrichmentAi> make_local_enrichment_ai(ai::AiSettings settings) {
  return std::make_shared<LocalEnrichmentAi>(std::move(settings));
}

}  // namespace sorvi::enrich
