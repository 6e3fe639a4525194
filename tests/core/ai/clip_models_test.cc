/*
 * Checks how the image-text model folder is filled from a store and how its readiness is judged.
 * The fixture points the settings at a loopback store, so tests spoil files on disk, choose what
 * the store serves, and then look at the requests made, the log and the files left behind. Two
 * different checks are involved: preparation looks at sizes and pointer texts, while the folder
 * check looks at presence.
 */
#include "core/ai/clip_models.h"

#include <gtest/gtest.h>

#include "model_store_fixture.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackStore;
using testing::model_bytes;
using testing::ScratchDir;
using testing::write_file;
using testing::write_sparse;

class ClipModelsTest : public ::testing::Test {
 protected:
  fs::path folder() const { return clip_model_dir(data); }

  // Every file present at its minimum size (the large ones sparse).
  void fill_folder() const {
    // The sizes are the exact minimums, so a file that is just large enough must count as usable.
    for (std::string_view name : kClipModelFiles) {
      const fs::path path = folder() / name;
      if (name.ends_with(".onnx.data")) {
        write_sparse(path, clip_model_min_bytes(name));
      } else {
        write_file(path, model_bytes(clip_model_min_bytes(name)));
      }
    }
  }

  // Keeps the captured standard error in log, on success and failure alike, so a test can search
  // it or print it with a failed assertion.
  Status ensure() {
    ::testing::internal::CaptureStderr();
    Status done = ensure_clip_models(data, nullptr, settings);
    log = ::testing::internal::GetCapturedStderr();
    return done;
  }

  std::string file_url(std::string_view name) const {
    return store.url("/models/mobileclip2_s3/" + std::string(name));
  }

  // Members are initialised in declaration order: data is built from scratch and settings from
  // store, so neither may move above its source.
  ScratchDir scratch;
  fs::path data = scratch / "data";
  LoopbackStore store;
  AiSettings settings = testing::settings_for_store(store);
  std::string log;
};

TEST_F(ClipModelsTest, OnlyFilesThatAreNotUsableAreFetched) {
  fill_folder();
  ASSERT_TRUE(ensure().has_value()) << log;
  // No request at all: a complete folder is accepted without asking the store.
  EXPECT_TRUE(store.requests().empty());

  struct Case {
    const char* name;
    std::function<void()> spoil;
    // The body the store serves; its length is also the file size expected afterwards.
    std::string served;
  };
  const Case cases[] = {
      // Below the usable size, then accepted at the smaller size checked after a download.
      {"visual.onnx.data",
       [&] { testing::write_sparse(folder() / "visual.onnx.data", 300'000'000); },
       model_bytes(600'000)},
      // A pointer text; what comes back is not checked, being no model.
      {"tokenizer.json",
       [&] { write_file(folder() / "tokenizer.json", std::string(kGitLfsPointerLine) + "\n"); },
       "{}"},
      {"special_tokens_map.json", [&] { fs::remove(folder() / "special_tokens_map.json"); },
       model_bytes(150)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in each round: the first case leaves visual.onnx.data at 600,000 bytes, below its
    // minimum of 400,000,000, so the next round would otherwise fetch two files.
    fill_folder();
    c.spoil();
    store.put("/models/mobileclip2_s3/" + std::string(c.name), {.body = c.served});
    // The store's request list grows over all cases, so the count before the call is the base for
    // the comparison.
    const std::size_t asked = store.requests().size();
    ASSERT_TRUE(ensure().has_value()) << log;
    EXPECT_EQ(store.requests().size(), asked + 1) << "only the spoiled file is fetched";
    EXPECT_EQ(fs::file_size(folder() / c.name), c.served.size());
    EXPECT_NE(log.find("[clip] downloading " + file_url(c.name) + " -> " +
                       (folder() / c.name).string()),
              std::string::npos);
  }
}

TEST_F(ClipModelsTest, TheFirstFailureEndsThePreparation) {
  fill_folder();
  fs::remove(folder() / "special_tokens_map.json");
  fs::remove(folder() / "text.onnx");
  // The store has been given nothing to serve, hence the 404 in the message below.
  Status unreachable = ensure();
  ASSERT_FALSE(unreachable.has_value());
  // In the user's words, with the whole technical cause after them.
  EXPECT_EQ(unreachable.error().plain_text(),
            "Could not download the image-text models: download " +
                file_url("special_tokens_map.json") + ": GET " +
                file_url("special_tokens_map.json") + ": HTTP status 404");
  // Three attempts at the one file; the later missing file was not looked at.
  EXPECT_EQ(store.requests(),
            std::vector<std::string>(3, "/models/mobileclip2_s3/special_tokens_map.json"));

  // With the first file now available the run gets as far as text.onnx. Its 1000 bytes arrive
  // whole but fail the size check, so the message names the file and its size instead of a
  // request.
  store.put("/models/mobileclip2_s3/special_tokens_map.json", {.body = model_bytes(200)});
  store.put("/models/mobileclip2_s3/text.onnx", {.body = model_bytes(1000)});
  Status too_small = ensure();
  ASSERT_FALSE(too_small.has_value());
  EXPECT_EQ(too_small.error().full_text(),
            "Could not download the image-text models: text.onnx file is too small (1000 bytes)");
}

TEST_F(ClipModelsTest, TheFolderCheckLooksAtPresenceOnly) {
  EXPECT_FALSE(clip_models_ready(data));
  EXPECT_EQ(verify_clip_model_folder(folder()).error().text(),
            "Model folder not found, generate it with `uv run pull_onnx.py -h`. '" +
                folder().string() + "'");
  // Pointer texts of any size count as present.
  for (std::string_view name : kClipModelFiles)
    write_file(folder() / name, std::string(kGitLfsPointerLine) + "\n");
  EXPECT_TRUE(clip_models_ready(data));

  // A directory with the right name does not stand in for the file: it is reported as missing.
  fs::remove(folder() / "tokenizer_config.json");
  fs::create_directories(folder() / "tokenizer_config.json");
  EXPECT_FALSE(clip_models_ready(data));
  EXPECT_EQ(verify_clip_model_folder(folder()).error().text(),
            "Missing model file 'tokenizer_config.json' in folder '" + folder().string() + "'");

  const std::pair<const char*, std::uint64_t> minimums[] = {
      {"model_config.json", 100}, {"text.onnx", 500'000}, {"visual.onnx.data", 400'000'000}};
  for (const auto& [name, min] : minimums) EXPECT_EQ(clip_model_min_bytes(name), min) << name;
}

}  // namespace
}  // namespace sorvi::ai
