/*
 * Feeds single JSON lines to read_json_line and checks the typed result, then checks the one
 * configuration that is written with to_json_text. The first two tests cover accepted lines and
 * the defaults for absent keys; the third covers refused lines and their messages. Together they
 * fix which keys are required, which may be absent and which may be null, so loosening or
 * tightening a field shows up here.
 */
#include "records/worker_records.h"

#include <gtest/gtest.h>

namespace sorvi {
namespace {

// Folds both outcomes into one string, so a refusal can be compared with its message and an
// unexpected success shows up as "(read)". T cannot be deduced from the argument and must be named
// by the caller.
template <class T>
std::string error_of(std::string_view line) {
  Result<T> read = read_json_line<T>(line);
  return read ? std::string("(read)") : read.error().plain_text();
}

TEST(WorkerLines, FaceLinesAsTheScriptWritesThem) {
  Result<FaceReadyLine> ready =
      read_json_line<FaceReadyLine>(R"({"ready": true, "provider": "CPUExecutionProvider"})");
  // ASSERT ends the test here on failure, so the result is not dereferenced when it holds an
  // error.
  ASSERT_TRUE(ready.has_value());
  EXPECT_TRUE(ready->ready);
  EXPECT_EQ(ready->provider, "CPUExecutionProvider");
  // Both keys may be absent: ready then falls back to false and provider stays unset.
  Result<FaceReadyLine> bare = read_json_line<FaceReadyLine>("{}");
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->ready);
  EXPECT_EQ(bare->provider, std::nullopt);

  // The box mixes whole numbers and reals, and both must be read as floats.
  Result<FaceStreamResponse> faces = read_json_line<FaceStreamResponse>(
      R"({"faces": [{"bbox": [1.5, 2, 30.25, 40], "embedding": [0.1, -0.2], "score": 0.9}]})");
  ASSERT_TRUE(faces.has_value()) << faces.error().full_text();
  ASSERT_EQ(faces->faces.size(), 1u);
  EXPECT_EQ(faces->faces[0].bbox, (std::array<float, 4>{1.5f, 2.0f, 30.25f, 40.0f}));
  EXPECT_EQ(faces->faces[0].embedding, (std::vector<float>{0.1f, -0.2f}));
  // A failure reported by the worker is still a line that reads well: the message arrives in the
  // error field, and the Result itself fails only when the line cannot be read.
  Result<FaceStreamResponse> failed =
      read_json_line<FaceStreamResponse>(R"({"faces": [], "error": "cannot identify image"})");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->error, "cannot identify image");
  EXPECT_TRUE(read_json_line<FaceStreamResponse>("{}")->faces.empty());

  Result<PythonFaceResponse> one_shot =
      read_json_line<PythonFaceResponse>(R"({"provider": "CPUExecutionProvider", "faces": []})");
  ASSERT_TRUE(one_shot.has_value());
  EXPECT_EQ(one_shot->provider, "CPUExecutionProvider");
}

TEST(WorkerLines, ClipLinesAsTheScriptWritesThem) {
  // The adjacent literals join into one line. The unknown key "extra", nested values included,
  // must be skipped without an error.
  Result<PythonClipItem> item = read_json_line<PythonClipItem>(
      R"({"image_path": "/p/a.jpg", "smart_labels": [{"label": "beach", "score": 0.61}],)"
      R"( "indoor_outdoor": "outdoor", "indoor_outdoor_confidence": 0.8,)"
      R"( "image_embedding": [0.5, 0.25], "extra": {"ignored": [1, 2]}})");
  ASSERT_TRUE(item.has_value()) << item.error().full_text();
  EXPECT_EQ(item->image_path, "/p/a.jpg");
  ASSERT_EQ(item->smart_labels.size(), 1u);
  EXPECT_EQ(item->smart_labels[0].label, "beach");
  EXPECT_EQ(item->smart_labels[0].score, 0.61);
  EXPECT_EQ(item->indoor_outdoor, "outdoor");
  EXPECT_EQ(item->indoor_outdoor_confidence, 0.8);
  EXPECT_EQ(item->image_embedding, (std::vector<double>{0.5, 0.25}));
  // Only image_path is needed; the absent labels become an empty list.
  Result<PythonClipItem> failed =
      read_json_line<PythonClipItem>(R"({"image_path": "/p/b.jpg", "error": "broken file"})");
  ASSERT_TRUE(failed.has_value());
  EXPECT_TRUE(failed->smart_labels.empty());
  EXPECT_EQ(failed->error, "broken file");

  EXPECT_EQ(read_json_line<EmbedQueryResponse>(
                R"({"provider": "cpu", "query_embedding": [1, 0.5]})")
                ->query_embedding,
            (std::vector<double>{1.0, 0.5}));
  EXPECT_TRUE(
      read_json_line<EmbedQueryResponse>(R"({"provider": "cpu"})")->query_embedding.empty());
  // A null provider is accepted, unlike a null list, which the next test expects to be refused.
  EXPECT_TRUE(read_json_line<ClipReadyLine>(R"({"ready": true, "provider": null})")->ready);
}

TEST(WorkerLines, LinesThatAreRefused) {
  // Each pair is a line and its expected message. An empty message means that only the refusal is
  // checked, not the wording, as for two objects on one line or an empty line.
  const std::pair<std::string, std::string> face_cases[] = {
      {R"({"faces": null})", "invalid type: null, expected a sequence"},
      {R"({"faces": [{"bbox": [1, 2, 3], "embedding": []}]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"faces": [{"bbox": [1, 2, 3, 4]}]})", "missing field `embedding`"},
      {R"({"faces": [], "faces": []})", "duplicate field `faces`"},
      {R"({"faces": []} {"faces": []})", ""},
      {R"({"faces": [{"bbox": [1, 2, 3, "4"], "embedding": []}]})",
       R"(invalid type: string "4", expected f32)"},
      {"", ""},
  };
  for (const auto& [line, message] : face_cases) {
    SCOPED_TRACE(line);
    const std::string error = error_of<FaceStreamResponse>(line);
    EXPECT_NE(error, "(read)");
    if (!message.empty()) {
      EXPECT_EQ(error, message);
    }
  }
  EXPECT_EQ(error_of<PythonClipItem>(R"({"smart_labels": []})"), "missing field `image_path`");
  // An absent list is fine but an explicit null is not: the default applies only when the key is
  // missing.
  EXPECT_EQ(error_of<PythonClipItem>(R"({"image_path": "x", "smart_labels": null})"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(error_of<PythonFaceResponse>(R"({"faces": []})"), "missing field `provider`");
  EXPECT_EQ(error_of<EmbedQueryResponse>(R"({"query_embedding": null})"),
            "invalid type: null, expected a sequence");
  // An ordinary literal is needed, since a raw one would keep \xff as four characters instead of
  // one byte.
  EXPECT_NE(error_of<ClipReadyLine>("{\"provider\": \"\xff\"}"), "(read)");  // not UTF-8
}

TEST(WorkerLines, TheImageTextConfigurationIsWrittenInItsOrder) {
  // The empty image list must still be written, as [], and the quotes inside the prompt must come
  // out escaped.
  const ClipWorkerConfig config{
      .model_dir = "/data/models/clip/mobileclip2_s3",
      .stream = true,
      .images = {},
      .taxonomy = {{"beach", "a photo of a \"beach\""}},
      .io_prompts = {"outdoors", "indoors"},
      .min_score = 0.12,
      .min_relative_to_peak = 0.22,
      .top_k = 5,
  };
  EXPECT_EQ(to_json_text(config),
            R"({"model_dir":"/data/models/clip/mobileclip2_s3","stream":true,"images":[],)"
            R"("taxonomy":[{"slug":"beach","prompt":"a photo of a \"beach\""}],)"
            R"("io_prompts":["outdoors","indoors"],"min_score":0.12,"min_relative_to_peak":0.22,)"
            R"("top_k":5})");
}

}  // namespace
}  // namespace sorvi
