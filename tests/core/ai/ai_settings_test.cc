/*
 * Checks how environment variables turn into AI settings, using an in-memory map in place of the
 * process environment. Each test compares the result with the compiled-in defaults, so a refused
 * or empty value shows up as no change. Moving the model addresses to another store is tested both
 * through the environment and by a direct call.
 */
#include "core/ai/ai_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace sorvi::ai {
namespace {

// A name missing from the map gives nullopt, while a name mapped to "" gives an empty string, so
// the tests can tell unset from blank.
AiSettings from(std::map<std::string, std::string> variables) {
  return ai_settings_from_environment([variables](const char* name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  });
}

TEST(AiSettings, TheEnvironmentCanNameTheInterpreterAndTheModelStore) {
  const AiSettings compiled = from({});
  EXPECT_EQ(compiled.runtime.host_interpreters.size(), 6u);
  EXPECT_EQ(compiled.runtime.host_interpreters.front().program, "python3.12");
  EXPECT_TRUE(compiled.models.face_detector.url.starts_with("https://"));
  EXPECT_TRUE(compiled.models.recognizer_archive.url.ends_with("/v0.7/buffalo_s.zip"));
  EXPECT_FALSE(compiled.download.allow_loopback_http);

  // Empty values change nothing.
  const AiSettings blank = from({{"SORVI_PYTHON", ""}, {"SORVI_MODEL_STORE", ""}});
  EXPECT_EQ(blank.runtime.host_interpreters.size(), 6u);
  EXPECT_EQ(blank.models.face_detector.url, compiled.models.face_detector.url);

  ModelSources pinned = compiled_in_model_sources();
  // The store address ends in a slash, which must not be doubled when a file name is joined to it.
  // The archive keeps just its file name, without the "/v0.7/" part, while image-text files go
  // under "mobileclip2_s3/".
  const AiSettings local =
      from({{"SORVI_PYTHON", "/opt/python3.13/bin/python3"},
            {"SORVI_MODEL_STORE", "https://mirror.lan/models/"}});
  ASSERT_EQ(local.runtime.host_interpreters.size(), 1u);
  EXPECT_EQ(local.runtime.host_interpreters[0].program, "/opt/python3.13/bin/python3");
  EXPECT_TRUE(local.runtime.host_interpreters[0].arguments.empty());
  EXPECT_EQ(local.models.face_detector.url,
            "https://mirror.lan/models/face_detection_yunet_2023mar.onnx");
  EXPECT_EQ(local.models.recognizer_archive.url, "https://mirror.lan/models/buffalo_s.zip");
  EXPECT_EQ(local.models.clip_file("text.onnx").url,
            "https://mirror.lan/models/mobileclip2_s3/text.onnx");

  // A store keeps the digests the addresses carry.
  pinned.face_detector.sha256 = std::string(64, 'a');
  pinned.clip_sha256["text.onnx"] = std::string(64, 'b');
  const ModelSources moved = model_sources_at("https://mirror.lan", pinned);
  EXPECT_EQ(moved.face_detector.sha256, std::string(64, 'a'));
  EXPECT_EQ(moved.clip_file("text.onnx").sha256, std::string(64, 'b'));
  // A file without a pinned digest stays without one after the move, instead of getting an empty
  // digest.
  EXPECT_EQ(moved.clip_file("visual.onnx").sha256, std::nullopt);
}

// SORVI_WORKER_TIME_LIMIT sets both waits of a worker; anything but a positive number
// of seconds leaves the defaults.
TEST(AiSettings, TheEnvironmentCanSetTheWorkersTimeLimit) {
  using std::chrono::milliseconds;
  // Read from the type, so the test still holds when the default limits are changed.
  const WorkerLimits defaults;
  EXPECT_EQ(from({}).workers.ready_time, defaults.ready_time);
  const struct {
    const char* value;
    milliseconds ready, answer;
  } accepted[] = {{"30", milliseconds(30000), milliseconds(30000)},
                  {"0.25", milliseconds(250), milliseconds(250)}};
  // Fractions of a second count: "0.25" becomes 250 ms for both waits.
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.value);
    const AiSettings settings = from({{"SORVI_WORKER_TIME_LIMIT", c.value}});
    EXPECT_EQ(settings.workers.ready_time, c.ready);
    EXPECT_EQ(settings.workers.answer_time, c.answer);
  }
  // "10s" starts with a valid number but has text after it. "1e300" is finite and positive, yet
  // far more milliseconds than a 64-bit count can hold.
  for (const char* refused : {"", "0", "-5", "ten", "10s", "inf", "nan", "1e300"}) {
    SCOPED_TRACE(refused);
    const AiSettings settings = from({{"SORVI_WORKER_TIME_LIMIT", refused}});
    EXPECT_EQ(settings.workers.ready_time, defaults.ready_time);
    EXPECT_EQ(settings.workers.answer_time, defaults.answer_time);
  }
}

}  // namespace
}  // namespace sorvi::ai
