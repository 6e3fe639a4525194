#pragma once
// FakeEnrichmentAi: the on-device AI as the enrichment job sees it, scripted by the
// test and recording every call in order ("models", "face start", "faces a.jpg" when
// the picture of a.jpg is chosen, "face drop", "clip start", "clip a.jpg" when its
// analysis is asked for, "clip drop", "match 0.35 0.85 500000"). Faces found are stored as
// the real job stores them.
// Workers are objects that note their own drop, as a real worker's child process
// ends when it is dropped.

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/db/media_store.h"
#include "core/enrich/enrichment_ai.h"

namespace sorvi::enrich::testing {

class FakeEnrichmentAi final : public EnrichmentAi {
 public:
  // Script --------------------------------------------------------------------------
  Status models = {};                       // what ensure_face_models answers
  std::function<void(db::CatalogDb&)> on_models;  // runs inside ensure_face_models
  db::CatalogDb* catalogue = nullptr;        // handed to on_models
  int failing_face_starts = 0;              // this many starts fail first
  int failing_clip_starts = 0;
  std::set<std::string> face_worker_dies_on;  // file names
  std::set<std::string> clip_worker_dies_on;
  std::set<std::string> face_worker_stopped_on;  // a time limit passed
  std::set<std::string> clip_worker_stopped_on;
  std::set<std::string> clip_input_closed_on;  // the request cannot be written
  std::map<std::string, std::string> face_errors;  // file name -> error text
  std::int32_t faces_found = 1;             // faces in every picture
  // The answer to an analysis; by the image's file name, else `default_analysis`.
  std::map<std::string, ai::ClipImageResult> analyses;
  ai::ClipImageResult default_analysis{
      .image_path = "",
      .labels = std::vector<PythonClipLabel>{{"beach", 0.8}, {"sunset", 0.15}},
      .indoor_outdoor = "outdoor",
      .indoor_outdoor_confidence = 0.9,
      .image_embedding = std::vector<float>{0.5, -0.25, 1.0},
      .error = std::nullopt};
  // Runs when the picture whose faces an item gets is chosen.
  std::function<void(db::CatalogDb&, const MediaItem&)> on_faces;
  Result<std::uint64_t> matched = 0;

  // Record ---------------------------------------------------------------------------
  std::vector<std::string> calls;

  // EnrichmentAi ---------------------------------------------------------------------
  Status ensure_face_models(const std::filesystem::path&) override {
    calls.push_back("models");
    if (on_models) on_models(*catalogue);
    return models;
  }

  Result<std::unique_ptr<FaceWorker>> start_face_stream_worker(
      const std::filesystem::path&) override {
    calls.push_back("face start");
    if (failing_face_starts > 0) {
      --failing_face_starts;
      return fail("face worker did not report ready");
    }
    return std::make_unique<Worker<FaceWorker>>(calls, "face drop");
  }

  Result<std::filesystem::path> face_picture(db::CatalogDb& db,
                                             const std::filesystem::path& base_dir,
                                             MediaItem& item) override {
    const std::string name = std::filesystem::path(item.file_path).filename().string();
    calls.push_back("faces " + name);
    if (on_faces) on_faces(db, item);
    // As the real choice does for a video without a thumbnail: one from its frame.
    if (item.media_type == "video" && !item.thumbnail_path) {
      const std::filesystem::path thumbnail = base_dir / (name + "_512_o3.jpg");
      std::filesystem::create_directories(base_dir);
      std::filesystem::copy_file(frame_picture, thumbnail);
      item.thumbnail_path = thumbnail.string();
      if (!db::upsert_media_item(db, item)) return fail("upsert");
    }
    return std::filesystem::path(item.file_path);
  }

  Status send_face_request(FaceWorker& worker, const std::filesystem::path& picture) override {
    static_cast<Worker<FaceWorker>&>(worker).asked = picture;
    return {};
  }

  // `faces_found` faces, each a box in the picture's corner.
  Result<std::vector<PythonFaceRecord>> read_faces(FaceWorker& worker,
                                                   const std::filesystem::path&) override {
    const std::string name = static_cast<Worker<FaceWorker>&>(worker).asked.filename().string();
    if (face_worker_dies_on.contains(name)) return fail("face worker exited unexpectedly");
    if (face_worker_stopped_on.contains(name)) {
      return fail("face worker did not answer within 300 s; it was stopped");
    }
    if (auto error = face_errors.find(name); error != face_errors.end()) {
      return fail(AppError(error->second));
    }
    return std::vector<PythonFaceRecord>(
        static_cast<std::size_t>(faces_found),
        PythonFaceRecord{.bbox = {4, 4, 16, 16}, .embedding = {0.6f, 0.8f}});
  }

  Result<std::unique_ptr<ClipWorker>> run_clip_worker(const std::filesystem::path&) override {
    calls.push_back("clip start");
    if (failing_clip_starts > 0) {
      --failing_clip_starts;
      return fail("spawn python CLIP worker");
    }
    return std::make_unique<Worker<ClipWorker>>(calls, "clip drop");
  }

  Status send_clip_request(ClipWorker& worker, const std::filesystem::path& image) override {
    calls.push_back("clip " + image.filename().string());
    if (clip_input_closed_on.contains(image.filename().string())) {
      return fail(AppError("Broken pipe")
                      .with_context("write CLIP worker request")
                      .with_context("CLIP worker exited unexpectedly"));
    }
    static_cast<Worker<ClipWorker>&>(worker).asked = image;
    return {};
  }

  Result<ai::ClipImageResult> read_clip_answer(ClipWorker& worker) override {
    const std::filesystem::path image = static_cast<Worker<ClipWorker>&>(worker).asked;
    const std::string name = image.filename().string();
    if (clip_worker_dies_on.contains(name)) return fail("CLIP worker exited unexpectedly");
    if (clip_worker_stopped_on.contains(name)) {
      return fail("CLIP worker did not answer within 300 s; it was stopped");
    }
    auto found = analyses.find(name);
    ai::ClipImageResult answer = found != analyses.end() ? found->second : default_analysis;
    answer.image_path = image.string();
    return answer;
  }

  Result<std::uint64_t> match_unassigned_faces(db::CatalogDb&, double threshold,
                                               double min_detection_score,
                                               std::int64_t limit) override {
    calls.push_back(fmt::format("match {} {} {}", threshold, min_detection_score, limit));
    return matched;
  }

  // A picture copied in as a video's frame thumbnail.
  std::filesystem::path frame_picture;

 private:
  template <class Base>
  class Worker final : public Base {
   public:
    Worker(std::vector<std::string>& calls, std::string drop)
        : calls_(calls), drop_(std::move(drop)) {}
    ~Worker() override { calls_.push_back(drop_); }

    std::filesystem::path asked;  // the picture of the request sent last

   private:
    std::vector<std::string>& calls_;
    const std::string drop_;
  };
};

}  // namespace sorvi::enrich::testing
