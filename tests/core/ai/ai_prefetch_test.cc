#include "core/ai/ai_prefetch.h"

#include <gtest/gtest.h>

#include "base/job_flags.h"
#include "base/recording_event_sink.h"
#include "core/ai/clip_models.h"
#include "core/ai/face_models.h"
#include "core/ai/python_runtime.h"
#include "fake_python.h"
#include "model_store_fixture.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using testing::FakePython;
using testing::LoopbackStore;
using testing::model_bytes;
using testing::ScratchDir;
using testing::write_file;

constexpr auto kPatience = std::chrono::minutes(1);

std::string marker(const char* label, const char* phase) {
  return std::string(R"({"label":")") + label + R"(","bytesDone":0,"bytesTotal":null,"phase":")" +
         phase + R"("})";
}

// The events of one run, each as "name payload", and its final status.
struct PrefetchRun {
  std::vector<std::string> events;
  std::string done;
};

class AiPrefetchTest : public ::testing::Test {
 protected:
  AiPrefetchTest() {
    settings.runtime = testing::fake_runtime_settings({python.host("good")});
  }

  // Starts a prefetch and waits for its end.
  PrefetchRun run_prefetch(const fs::path& data_dir, const AiSettings& with) {
    auto events = std::make_shared<RecordingEventSink>();
    ::testing::internal::CaptureStderr();
    start_ai_prefetch(events, data_dir, with);
    std::optional<std::string> done = events->wait_for("ai-prefetch-done", kPatience);
    (void)::testing::internal::GetCapturedStderr();
    PrefetchRun run;
    for (const RecordedEvent& e : events->events())
      run.events.push_back(e.name + " " + e.payload_json);
    run.done = done.value_or("(never ended)");
    return run;
  }

  // Models and environment all in place.
  void prepare_everything() {
    ASSERT_TRUE(install_shared_python_runtime(data, settings.runtime).has_value());
    write_file(yunet_model_path(data), model_bytes(200'000));
    write_file(recognizer_model_path(data), model_bytes(5'000'000));
    for (std::string_view name : kClipModelFiles) {
      const fs::path path = clip_model_dir(data) / name;
      if (name.ends_with(".data")) {
        testing::write_sparse(path, clip_model_min_bytes(name));
      } else {
        write_file(path, model_bytes(clip_model_min_bytes(name)));
      }
    }
  }

  ScratchDir scratch;
  fs::path data = scratch / "data";
  FakePython python{scratch / "fake"};
  LoopbackStore store;
  AiSettings settings = testing::settings_for_store(store);
};

// One process-wide last error lives through all runs, so the story is told in order.
TEST_F(AiPrefetchTest, RunsReportTheirStepsAndKeepTheirFirstFailure) {
  prepare_everything();
  const PrefetchRun ready = run_prefetch(data, settings);
  EXPECT_EQ(ready.events,
            (std::vector<std::string>{
                "model-download-progress " + marker("python", "venv"),
                "model-download-progress " + marker("face", "models"),
                "model-download-progress " + marker("clip", "models"),
                R"(ai-prefetch-done {"running":false,"faceReady":true,"clipReady":true,)"
                R"("pythonReady":true,"lastError":null,"pythonMissing":false})",
            }));

  // The face detector cannot be fetched; an image-text file can.
  fs::remove(yunet_model_path(data));
  fs::remove(clip_model_dir(data) / "special_tokens_map.json");
  store.put("/models/mobileclip2_s3/special_tokens_map.json", {.body = model_bytes(300)});
  const PrefetchRun face_failed = run_prefetch(data, settings);
  ASSERT_EQ(face_failed.events.size(), 6u);
  EXPECT_EQ(face_failed.events[2], "model-download-progress " + marker("clip", "models"));
  EXPECT_EQ(face_failed.events[3],
            R"(model-download-progress {"label":"special_tokens_map.json","bytesDone":0,)"
            R"("bytesTotal":300,"phase":"download"})");
  EXPECT_EQ(face_failed.events[4],
            R"(model-download-progress {"label":"special_tokens_map.json","bytesDone":300,)"
            R"("bytesTotal":300,"phase":"download"})");
  EXPECT_EQ(face_failed.done,
            R"({"running":false,"faceReady":false,"clipReady":true,"pythonReady":true,)"
            R"("lastError":")" + std::string(kFaceModelsFailure) +
                R"( Cause: download YuNet ONNX: GET )" +
                store.url("/models/face_detection_yunet_2023mar.onnx") +
                R"(: HTTP status 404","pythonMissing":false})");

  // No Python: the model sets are not prepared at all, and the status says that Python
  // is what is missing (the people screen tells the user to install it).
  AiSettings no_python = settings;
  no_python.runtime.host_interpreters = {python.missing()};
  const PrefetchRun without = run_prefetch(scratch / "fresh", no_python);
  ASSERT_EQ(without.events.size(), 2u);
  EXPECT_EQ(without.events[0], "model-download-progress " + marker("python", "venv"));
  EXPECT_EQ(without.done,
            R"({"running":false,"faceReady":false,"clipReady":false,"pythonReady":false,)"
            R"("lastError":")" + std::string(kPythonMissingFailure) +
                R"( Cause: Python 3.9+ with venv support is required. Install from )"
                R"(https://www.python.org/downloads/ (Debian and Ubuntu: install )"
                R"(\"python3-venv\").","pythonMissing":true})");

  // Both sets failing: the run keeps its first failure, the face models', which the
  // people screen gives as the cause of no one being found.
  fs::remove(clip_model_dir(data) / "tokenizer.json");
  const PrefetchRun both_failed = run_prefetch(data, settings);
  EXPECT_TRUE(Json::parse(both_failed.done)
                  .at("lastError")
                  .get<std::string>()
                  .starts_with(std::string(kFaceModelsFailure) + " Cause: download YuNet ONNX"))
      << both_failed.done;

  // An image-text failure says which models, with the cause after it.
  store.put("/models/face_detection_yunet_2023mar.onnx", {.body = model_bytes(200'000)});
  const std::string tokenizer_failure =
      "Could not download the image-text models: download " +
      store.url("/models/mobileclip2_s3/tokenizer.json") + ": GET " +
      store.url("/models/mobileclip2_s3/tokenizer.json") + ": HTTP status 404";
  const PrefetchRun clip_failed = run_prefetch(data, settings);
  EXPECT_EQ(Json::parse(clip_failed.done).at("lastError"), tokenizer_failure);

  // A later success does not clear the last failure; the flags show what is there now.
  store.put("/models/mobileclip2_s3/tokenizer.json", {.body = model_bytes(300)});
  const PrefetchRun recovered = run_prefetch(data, settings);
  EXPECT_EQ(recovered.done,
            R"({"running":false,"faceReady":true,"clipReady":true,"pythonReady":true,)"
            R"("lastError":")" + tokenizer_failure + R"(","pythonMissing":false})");
}

TEST_F(AiPrefetchTest, OnlyOnePrefetchRunsAtATime) {
  AiSettings slow = settings;
  slow.runtime.host_interpreters = {python.host("slow", 0, 0, /*wait_for_release=*/true)};
  auto first = std::make_shared<RecordingEventSink>();
  auto second = std::make_shared<RecordingEventSink>();
  ::testing::internal::CaptureStderr();
  start_ai_prefetch(first, data, slow);
  start_ai_prefetch(second, data, slow);
  ASSERT_TRUE(first->wait_for("model-download-progress", kPatience));
  const AiPrefetchStatus during = ai_prefetch_status(data);
  EXPECT_TRUE(during.running);
  EXPECT_FALSE(during.python_ready);
  python.release();
  ASSERT_TRUE(first->wait_for("ai-prefetch-done", kPatience));
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(second->events().empty());
  EXPECT_FALSE(ai_prefetch_running_flag().is_set());
}

}  // namespace
}  // namespace sorvi::ai
