/*
 * Runs the fetching and checking of the two face models against a loopback store, so each case
 * decides what the server holds and can see what was asked of it. The fixture's ensure() works on
 * a scratch data folder and leaves the stderr text and the progress labels behind for the case to
 * compare. The detector is fetched first, as a plain file, and the recogniser is then unpacked
 * from a zip archive. Cases that concern one step write the other model in place beforehand, at a
 * size that passes.
 */
#include "core/ai/face_models.h"

#include <gtest/gtest.h>

#include "model_store_fixture.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackStore;
using testing::model_bytes;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;
using testing::zip_of;

// The paths under which the store is asked for the two downloads. A body has to be put under
// exactly these, or the request ends in a 404.
constexpr const char* kDetectorPath = "/models/face_detection_yunet_2023mar.onnx";
constexpr const char* kArchivePath = "/models/buffalo_s.zip";

class FaceModelsTest : public ::testing::Test {
 protected:
  fs::path folder() const { return data / "models" / "face"; }
  fs::path detector() const { return yunet_model_path(data); }
  fs::path recognizer() const { return recognizer_model_path(data); }

  // Captures stderr around this one call, so `log` is replaced each time and holds only the lines
  // of the latest run. Settings are read at the call, so a case may change them between runs.
  Status ensure() {
    ::testing::internal::CaptureStderr();
    Status done = ensure_face_models(data, &progress, settings);
    log = ::testing::internal::GetCapturedStderr();
    return done;
  }

  // Members are initialised in the order they are declared: `data` is built from `scratch`, and
  // `settings` from the store, so neither may move above what it needs.
  ScratchDir scratch;
  fs::path data = scratch / "data";
  LoopbackStore store;
  AiSettings settings = testing::settings_for_store(store);
  std::vector<std::string> labels;
  // Consecutive reports with the same label are kept as one entry, so the list shows the order of
  // the downloads and not how often progress was reported.
  ModelProgress progress = [this](std::string_view label, std::uint64_t,
                                  std::optional<std::uint64_t>) {
    if (labels.empty() || labels.back() != label) labels.emplace_back(label);
  };
  std::string log;
};

TEST_F(FaceModelsTest, AMissingSetIsFetchedAndTheRecognizerTakenFromItsArchive) {
  // Each body is one byte over the smallest size accepted for its model, 200,000 and 5,000,000
  // bytes.
  const std::string detector_bytes = model_bytes(200'001);
  const std::string recognizer_bytes = model_bytes(5'000'001);
  store.put(kDetectorPath, {.body = detector_bytes});
  // The entry sits in a folder named with a backslash separator.
  store.put(kArchivePath, {.body = zip_of(scratch.path(), {{"buffalo_s\\readme.txt", "hi"},
                                                           {"buffalo_s\\w600k_mbf.onnx",
                                                            recognizer_bytes}})});
  ASSERT_TRUE(ensure().has_value()) << log;
  EXPECT_EQ(read_file(detector()), detector_bytes);
  EXPECT_EQ(read_file(recognizer()), recognizer_bytes);
  // After a successful unpacking the archive is removed; after a failed one it stays, as the
  // failure cases below check.
  EXPECT_FALSE(fs::exists(folder() / "buffalo_s.zip"));
  EXPECT_EQ(labels, (std::vector<std::string>{"YuNet ONNX", "buffalo_s.zip"}));
  EXPECT_EQ(log, "[face] downloading YuNet model -> " + detector().string() + "\n" +
                     "[face] YuNet model ready -> " + detector().string() + "\n" +
                     "[face] downloading recognizer bundle -> " + recognizer().string() + "\n" +
                     "[face] recognizer model ready -> " + recognizer().string() + "\n");
  const FaceModelsStatus status = face_models_status(data);
  EXPECT_TRUE(status.yunet && status.recognizer);

  // A complete pair is left alone: no line, no request.
  const std::size_t asked = store.requests().size();
  ASSERT_TRUE(ensure().has_value());
  EXPECT_EQ(log, "");
  EXPECT_EQ(store.requests().size(), asked);
}

TEST_F(FaceModelsTest, ADetectorThatIsAPointerIsFetchedAgainWhateverItsSize) {
  // The padding takes the file well past the 200,000 byte minimum, so only its first line can give
  // it away as a pointer.
  write_file(detector(), std::string(kGitLfsPointerLine) + "\n" + std::string(300'000, ' '));
  write_file(recognizer(), model_bytes(5'000'000));
  store.put(kDetectorPath, {.body = model_bytes(250'000)});
  ASSERT_TRUE(ensure().has_value()) << log;
  // The recogniser, at exactly its minimum, was accepted as it stood, so the archive was not
  // requested.
  EXPECT_EQ(store.requests(), std::vector<std::string>{kDetectorPath});
  EXPECT_EQ(fs::file_size(detector()), 250'000u);
}

TEST_F(FaceModelsTest, FailuresNameTheStepAndKeepWhatIsThere) {
  // A usable detector lets every case in the loop get as far as the archive.
  write_file(detector(), model_bytes(200'000));
  struct Case {
    const char* name;
    std::string archive;
    // 512 MiB, far more than any entry here unpacks to. Only the last case sets a lower cap:
    // 6,000,000 bytes against an entry of 7,000,000. That cap is still above the recogniser's
    // minimum size, so the refusal comes from the cap alone.
    std::uint64_t max_extracted = 512ull << 20;
    std::string cause;
  };
  const Case cases[] = {
      {"no recogniser inside", zip_of(scratch.path(), {{"buffalo_s/other.onnx", "x"}}),
       512ull << 20, "w600k_mbf.onnx not found inside buffalo_s.zip"},
      {"not an archive", model_bytes(1000), 512ull << 20, "open zip: Not a zip archive"},
      {"a recogniser too small", zip_of(scratch.path(), {{"w600k_mbf.onnx", model_bytes(10)}}),
       512ull << 20, "Face recognizer ONNX file is too small (10 bytes)"},
      {"an entry that unpacks past the cap",
       zip_of(scratch.path(), {{"w600k_mbf.onnx", model_bytes(7'000'000)}}), 6'000'000,
       "extract w600k_mbf.onnx: the entry unpacks to more than 6000000 bytes; refusing an "
       "archive that large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The archive of the case before is still in the folder, yet each case must report the cause
    // that belongs to its own archive, so the leftover may not be used in its place.
    store.put(kArchivePath, {.body = c.archive});
    settings.max_extracted_bytes = c.max_extracted;
    Status done = ensure();
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().full_text(),
              std::string(kFaceModelsFailure) +
                  " Cause: extract w600k_mbf.onnx from buffalo_s.zip: " + c.cause);
    EXPECT_TRUE(fs::exists(folder() / "buffalo_s.zip"));
    EXPECT_FALSE(fs::exists(recognizer()));
    // A failed extraction leaves no partial file behind, and the detector keeps its size.
    EXPECT_FALSE(fs::exists(folder() / "w600k_mbf.part"));
    EXPECT_EQ(fs::file_size(detector()), 200'000u);
  }

  // The detector's own download failing leaves the recogniser unasked.
  fs::remove(detector());
  // No case put anything at the detector's path, so the store answers 404. The recogniser is
  // missing as well at this point, but the error names only the detector, which comes first.
  Status unreachable = ensure();
  ASSERT_FALSE(unreachable.has_value());
  // In the user's words, with the technical cause kept after them.
  EXPECT_EQ(unreachable.error().full_text(),
            std::string(kFaceModelsFailure) + " Cause: download YuNet ONNX: GET " +
                store.url(kDetectorPath) + ": HTTP status 404");
  // The cause is already part of the single message, so nothing is left in the chain to be shown
  // twice.
  EXPECT_TRUE(unreachable.error().causes().empty());
}

TEST(FaceModelsStatus, EachFileMustPassTheUsableTest) {
  ScratchDir scratch;
  const fs::path data = scratch / "data";
  struct Case {
    const char* name;
    std::size_t detector, recognizer;
    bool yunet, recognizer_ok;
  };
  // The minimum itself passes and one byte less does not. Each file is judged alone: a short one
  // leaves the other's answer as it was.
  const Case cases[] = {
      {"both exactly at their minimum", 200'000, 5'000'000, true, true},
      {"a recogniser one byte short", 200'000, 4'999'999, true, false},
      {"a detector one byte short", 199'999, 5'000'000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(yunet_model_path(data), model_bytes(c.detector));
    write_file(recognizer_model_path(data), model_bytes(c.recognizer));
    const FaceModelsStatus status = face_models_status(data);
    EXPECT_EQ(status.yunet, c.yunet);
    EXPECT_EQ(status.recognizer, c.recognizer_ok);
  }
  // A data folder that does not exist is reported as two missing models, not as an error.
  EXPECT_EQ(to_json_text(face_models_status(scratch / "nothing")),
            R"({"yunet":false,"recognizer":false})");
}

}  // namespace
}  // namespace sorvi::ai
