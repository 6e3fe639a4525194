/*
 * Runs model downloads against a local test server and checks what ends up on disk, in the
 * progress reports, in the retry pauses and on standard error. The fixture's download() sends each
 * request through one shared settings object, whose sleep only notes the pause, so retries cost no
 * waiting. Pauses and reports pile up over a whole test, while the log holds just the latest call,
 * which is why tests clear the first two between cases. The last two tests need no server: they
 * check how the part file's path is derived and how a model file on disk is judged.
 */
#include "core/ai/model_download.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "core/media/content_hash.h"
#include "testing/loopback_store.h"
#include "testing/scratch_dir.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackStore;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

struct Report {
  std::string label;
  std::uint64_t done;
  std::optional<std::uint64_t> total;
};

// Since 251 is prime and does not divide 7919, the bytes run 0, 138, 25, ... and repeat only after
// 251 places. A piece of 262,144 bytes is no multiple of 251, so a lost or swapped full piece
// shifts the pattern and the comparison of bodies fails.
std::string model_bytes(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7919) % 251);
  return out;
}

class ModelDownloadTest : public ::testing::Test {
 protected:
  ModelDownloadTest() {
    settings.allow_loopback_http = true;
    // Bounds how long the stalled body holds up a test, and is the source of the "1000 ms" in the
    // error expected for it.
    settings.read_timeout = std::chrono::seconds(1);
    settings.sleep = [this](std::chrono::milliseconds pause) { pauses.push_back(pause.count()); };
  }

  // Downloads with standard error captured into `log`.
  Status download(const ModelSource& source, const fs::path& dest) {
    ::testing::internal::CaptureStderr();
    Status done = download_model_file(source, dest, "Test model", &progress, settings);
    log = ::testing::internal::GetCapturedStderr();
    return done;
  }

  ScratchDir scratch;
  LoopbackStore store;
  DownloadSettings settings;
  std::vector<long> pauses;
  std::vector<Report> reports;
  std::string log;
  // Copies the label, because a string_view need not outlive the call while the reports are read
  // after the download ends.
  ModelProgress progress = [this](std::string_view label, std::uint64_t done,
                                  std::optional<std::uint64_t> total) {
    reports.push_back({std::string(label), done, total});
  };
};

TEST_F(ModelDownloadTest, ABodyStreamsIntoPlaceWithOneReportPerPiece) {
  const std::string body = model_bytes(700'000);
  store.put("/sized.onnx", {.body = body});
  store.put("/chunked.onnx", {.body = body, .announce_length = false});
  for (const std::string name : {"sized.onnx", "chunked.onnx"}) {
    SCOPED_TRACE(name);
    reports.clear();
    const fs::path dest = scratch / "models" / name;
    // Puts a file at the destination first, so the test also shows that a finished download
    // replaces what was there.
    write_file(dest, "an older copy");
    ASSERT_TRUE(download({store.url("/" + name), std::nullopt}, dest).has_value()) << log;
    EXPECT_EQ(read_file(dest), body);
    EXPECT_FALSE(fs::exists(part_file_path(dest)));
    // At no more than 262,144 bytes a piece, 700,000 bytes take at least three pieces (two full
    // ones reach 524,288). With the opening report at zero, that makes four.
    ASSERT_GE(reports.size(), 4u);
    // Without an announced length the total stays unknown in every report, even the last one.
    const std::optional<std::uint64_t> total =
        name == "sized.onnx" ? std::optional<std::uint64_t>(700'000) : std::nullopt;
    EXPECT_EQ(reports.front().done, 0u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].label, "Test model");
      EXPECT_EQ(reports[i].total, total);
      if (i > 0) {
        EXPECT_GT(reports[i].done, reports[i - 1].done);
        EXPECT_LE(reports[i].done - reports[i - 1].done, 262'144u);
      }
    }
    EXPECT_EQ(reports.back().done, body.size());
  }
  EXPECT_TRUE(pauses.empty());
}

// Each case fails the same way on all three attempts, so the error returned at the end can also be
// looked for in the log line of each attempt.
TEST_F(ModelDownloadTest, FailedAttemptsAreRetriedThriceAndLeaveNothingBehind) {
  store.put("/missing.onnx", {.status = 404});
  store.put("/short.onnx", {.body = model_bytes(600'000), .cut_after = 300'000});
  // Sends 1000 bytes and then goes quiet, so the read timeout has to end the attempt, unlike the
  // cut body above it.
  store.put("/stalled.onnx", {.body = model_bytes(600'000), .cut_after = 1000, .stall = true});
  store.put("/bad-digest.onnx", {.body = model_bytes(1000)});
  struct Case {
    const char* path;
    std::optional<std::string> sha256;
    std::string outermost;
    std::string cause_part;
  };
  const Case cases[] = {
      {"/missing.onnx", std::nullopt, "GET " + store.url("/missing.onnx"), "HTTP status 404"},
      {"/short.onnx", std::nullopt, "read chunk for Test model", "bytes remaining to read"},
      {"/stalled.onnx", std::nullopt, "read chunk for Test model", "nothing arrived for 1000 ms"},
      {"/bad-digest.onnx", std::string(64, '0'),
       store.url("/bad-digest.onnx") + " does not match its SHA-256: got " +
           media::sha256_hex(model_bytes(1000)) + ", expected " + std::string(64, '0'),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    pauses.clear();
    const fs::path dest = scratch / "models" / "model.onnx";
    write_file(dest, "the copy in place");
    Status done = download({store.url(c.path), c.sha256}, dest);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().plain_text(), c.outermost);
    EXPECT_NE(done.error().full_text().find(c.cause_part), std::string::npos);
    // The pause grows by 400 ms with each failure. Three entries for three attempts mean the last
    // failure is followed by a pause too.
    EXPECT_EQ(pauses, (std::vector<long>{400, 800, 1200}));
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const std::string line = "[download] attempt " + std::to_string(attempt) +
                               "/3 failed for Test model: " + done.error().full_text() + "\n";
      EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    // The destination must keep its old content through every failure, a digest mismatch included,
    // where the whole body had arrived.
    EXPECT_EQ(read_file(dest), "the copy in place");
    EXPECT_FALSE(fs::exists(scratch / "models" / "model.part"));
  }
}

TEST_F(ModelDownloadTest, AMatchingDigestAndARedirectedAddressAreAccepted) {
  const std::string body = model_bytes(5000);
  store.put("/real.onnx", {.body = body});
  store.put("/moved.onnx", {.status = 301, .location = "/real.onnx"});
  const fs::path dest = scratch / "m" / "face.onnx";
  // The digest is that of the body behind the redirect, so this passes only if the check runs on
  // the bytes finally fetched.
  ASSERT_TRUE(download({store.url("/moved.onnx"), media::sha256_hex(body)}, dest).has_value())
      << log;
  EXPECT_EQ(read_file(dest), body);
}

TEST_F(ModelDownloadTest, LocalFileFaultsNameThePathThatFailed) {
  store.put("/m.onnx", {.body = model_bytes(2000)});
  const ModelSource source{store.url("/m.onnx"), std::nullopt};

  // The folder cannot be made: a file stands where it should be. No attempt is made.
  write_file(scratch / "blocked", "a file");
  Status no_folder = download(source, scratch / "blocked" / "m.onnx");
  ASSERT_FALSE(no_folder.has_value());
  EXPECT_EQ(no_folder.error().plain_text(), "create " + (scratch / "blocked").string());
  EXPECT_TRUE(store.requests().empty());

  // The part file cannot be made: every attempt fails the same way.
  fs::create_directories(scratch / "a" / "m.part" / "occupied");
  Status no_part = download(source, scratch / "a" / "m.onnx");
  ASSERT_FALSE(no_part.has_value());
  EXPECT_EQ(no_part.error().plain_text(), "create " + (scratch / "a" / "m.part").string());
  // Failing to create the part file counts as a failed attempt and goes through all the retries,
  // unlike the folder and rename failures.
  EXPECT_EQ(pauses.size(), 3u);

  // The rename fails: reported at once, the complete part file left in place.
  pauses.clear();
  // A file cannot be renamed onto a folder, so the download itself succeeds and only the last step
  // fails.
  fs::create_directories(scratch / "b" / "m.onnx" / "occupied");
  Status no_rename = download(source, scratch / "b" / "m.onnx");
  ASSERT_FALSE(no_rename.has_value());
  EXPECT_EQ(no_rename.error().plain_text(), "rename " + (scratch / "b" / "m.part").string() +
                                                " -> " + (scratch / "b" / "m.onnx").string());
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(fs::file_size(scratch / "b" / "m.part"), 2000u);
}

// Only the last extension is swapped: text.onnx.data gives text.onnx.part while text.onnx gives
// text.part, so these two can share a folder without sharing a part file. A name with no extension
// gets one added.
TEST(PartFilePath, TheExtensionBecomesPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"/m/face_detection_yunet_2023mar.onnx", "/m/face_detection_yunet_2023mar.part"},
      {"/m/buffalo_s.zip", "/m/buffalo_s.part"},
      {"/m/text.onnx.data", "/m/text.onnx.part"},
      {"/m/text.onnx", "/m/text.part"},
      {"/m/README", "/m/README.part"},
  };
  for (const auto& [dest, part] : cases) EXPECT_EQ(part_file_path(dest), fs::path(part)) << dest;
}

TEST(ModelFileChecks, SizesPointersAndOddEntries) {
  ScratchDir scratch;
  // The padding takes the pointer far past its minimum of 100 bytes, so it has to be recognised by
  // its opening line and not by its size.
  const std::string pointer = std::string(kGitLfsPointerLine) +
                              "\noid sha256:4d7a\nsize 12345\n" + std::string(300'000, ' ');
  write_file(scratch / "pointer.onnx", pointer);
  write_file(scratch / "short41", std::string(41, 'x'));
  write_file(scratch / "model.onnx", model_bytes(1000));
  write_file(scratch / "line-only", std::string(kGitLfsPointerLine));
  fs::create_directories(scratch / "folder.onnx");
  struct Case {
    const char* name;
    std::uint64_t min;
    std::string error;  // empty: usable
  };
  // The minimum is inclusive: 1000 bytes pass at 1000 and fail at 1001.
  const Case cases[] = {
      {"model.onnx", 1000, ""},
      {"short41", 41, ""},
      {"model.onnx", 1001, "Test model file is too small (1000 bytes)"},
      {"pointer.onnx", 100, "Test model is a Git LFS pointer, not a real model"},
      {"line-only", 10, "Test model is a Git LFS pointer, not a real model"},
      {"missing.onnx", 1, "stat " + (scratch / "missing.onnx").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = scratch / c.name;
    Status valid = validate_model_file(path, c.min, "Test model");
    EXPECT_EQ(valid.has_value(), c.error.empty());
    if (!valid) {
      EXPECT_EQ(valid.error().plain_text(), c.error);
    }
    // Both functions must reach the same verdict on each file; only validate_model_file says why.
    EXPECT_EQ(model_file_usable(path, c.min), c.error.empty());
  }
  // A folder where a model should be is reported with the size the system gives it.
  Status folder = validate_model_file(scratch / "folder.onnx", 10, "Test model");
  ASSERT_FALSE(folder.has_value());
  // Compares just the start of the message, as a folder's reported size differs between file
  // systems.
  EXPECT_TRUE(folder.error().plain_text().starts_with("Test model file is too small ("));
  // With a minimum of 0 no size is too small, so the folder must be refused for not being a
  // regular file.
  EXPECT_FALSE(model_file_usable(scratch / "folder.onnx", 0));
}

}  // namespace
}  // namespace sorvi::ai
