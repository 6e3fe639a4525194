// The AI commands through the dispatcher: the prefetch and the readiness answers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "command_fixture.h"
#include "core/ai/face_models.h"
#include "core/ai/python_runtime.h"

namespace sorvi {
namespace {

using testing::answer;
using testing::DispatchHarness;
using testing::write_file;

// An upper limit for a slow machine, not a delay: the wait ends as soon as the event arrives.
constexpr auto kPatience = std::chrono::minutes(1);

TEST(AiCommands, FaceModelsStatusAnswersFromTheFilesOnDisk) {
  DispatchHarness harness;
  EXPECT_EQ(answer(harness, "face_models_status"), R"({"yunet":false,"recognizer":false})");
  const auto& data = harness.state->data_dir;
  // Filler letters are enough for a ready answer, so the status does not depend on the files
  // holding a usable model.
  write_file(ai::yunet_model_path(data), std::string(200'000, 'm'));
  write_file(ai::recognizer_model_path(data), std::string(5'000'000, 'm'));
  EXPECT_EQ(answer(harness, "face_models_status"), R"({"yunet":true,"recognizer":true})");
}

// The prefetch's host interpreter waits for a file before it fails its probe, so the
// test decides when the run ends; nothing is installed or downloaded.
TEST(AiCommands, ThePrefetchStartsOnceAndReportsThroughItsStatus) {
  // Declared before the harness and so destroyed after it: the script and the release file outlast
  // the harness that uses them.
  testing::ScratchDir scratch;
  const std::filesystem::path host = scratch / "python";
  const std::filesystem::path release = scratch / "release";
  write_file(host, "#!/bin/sh\nwhile [ ! -e '" + release.string() +
                       "' ]; do sleep 0.02; done\nexit 1\n");
  ::chmod(host.c_str(), 0755);
  // The callback gets the state while it can still be changed. The script becomes the only host
  // interpreter, and the model sources point at this machine, so no outside server is asked.
  DispatchHarness harness(app::standard_command_table(), true, [&](AppState& state) {
    state.ai_settings.runtime.host_interpreters = {{host.string(), {}}};
    state.ai_settings.models = ai::model_sources_at("https://127.0.0.1:1", {});
  });

  EXPECT_EQ(answer(harness, "start_ai_prefetch_cmd"), "null");
  // The second start comes while the first run is held by the script. It answers the same, but
  // must not begin another run; the single progress event checked below shows that.
  EXPECT_EQ(answer(harness, "start_ai_prefetch_cmd"), "null");
  // Certain to be true, since the run can't end before the release file is written.
  EXPECT_TRUE(Json::parse(answer(harness, "ai_prefetch_status_cmd")).at("running").get<bool>());

  // Only the file's existence matters, so it is empty.
  write_file(release, "");
  std::optional<std::string> done = harness.events->wait_for("ai-prefetch-done", kPatience);
  ASSERT_TRUE(done.has_value());
  // Used twice, for the event's payload and for the later status answer, which must be the same
  // text. The backslashes inside the raw strings are JSON's own escapes for the quotes within
  // lastError.
  const std::string expected =
      R"({"running":false,"faceReady":false,"clipReady":false,"pythonReady":false,)"
      R"("lastError":")" + std::string(ai::kPythonMissingFailure) +
      R"( Cause: Python 3.9+ with venv support is required. Install from )"
      R"(https://www.python.org/downloads/ (Debian and Ubuntu: install \"python3-venv\").)"
      R"(","pythonMissing":true})";
  EXPECT_EQ(*done, expected);
  // Exactly one event: the run stopped at the Python step, before any model download reported
  // progress.
  EXPECT_EQ(harness.events->payloads_of("model-download-progress"),
            std::vector<std::string>{
                R"({"label":"python","bytesDone":0,"bytesTotal":null,"phase":"venv"})"});
  EXPECT_EQ(answer(harness, "ai_prefetch_status_cmd"), expected);
}

}  // namespace
}  // namespace sorvi
