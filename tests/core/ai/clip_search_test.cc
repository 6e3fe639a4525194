#include "core/ai/clip_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clip_test_data.h"
#include "core/ai/clip_models.h"
#include "core/ai/clip_query.h"
#include "core/ai/scene_label_tasks.h"
#include "core/db/media_store.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;

// Pictures labelled by the real worker, then found by free text: the synthetic text
// model counts keywords, so "sea" means blue and "paper" means white.
TEST(ClipSearch, FindsLabelledPicturesByFreeText) {
  sorvi::testing::RealClipData data;
  const db::SharedDb shared = sorvi::testing::open_shared_catalog(data.catalog_dir());
  const ClipSearchContext search{
      .readers = std::make_shared<db::CatalogReaders>(data.catalog_dir() / "sorvi.db", 2),
      .vectors = std::make_shared<db::ClipVectorIndex>(),
      .data_dir = data.data_dir(),
      .settings = data.settings()};
  Ids ids;
  const std::vector<std::pair<std::string, std::string>> pictures = {
      {"white.png", "white"}, {"blue.png", "blue"}, {"green.png", "lime"}, {"red.png", "red"}};
  for (const auto& [name, colour] : pictures) {
    MediaItem item;
    item.file_path = data.picture(name, colour).string();
    item.file_name = name;
    item.media_type = "photo";
    ids.push_back(*db::upsert_media_item(**shared->lock(), item));
  }
  ASSERT_TRUE(run_ai_heuristic_batch_blocking(10, shared, data.data_dir(), data.settings()));
  const std::int64_t white = ids[0], blue = ids[1], green = ids[2], red = ids[3];

  Result<std::vector<float>> sea = clip_embed_query(data.data_dir(), data.settings(), "Sea");
  ASSERT_TRUE(sea) << sea.error().full_text();
  EXPECT_EQ(sea->size(), 512u);

  struct Case {
    std::string text;
    std::size_t limit;
    Ids expected;  // a prefix of the ranking, or all of it
  };
  const std::vector<Case> cases = {
      {"a blue sea", 1, {blue}},
      {"  COAST  ", 10, {blue}},
      {"white paper", 1, {white}},
      {"forest", 1, {green}},
      {"birthday", 2, {red}},
      {"anything else", 10, {}},  // no score floor: every picture, best first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Ids> found = vector_search_cmd_blocking(search, c.text, c.limit);
    ASSERT_TRUE(found) << found.error().full_text();
    EXPECT_EQ(found->size(), std::min<std::size_t>(c.limit, 4));
    EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), found->begin()));
  }
  Result<Ids> top = semantic_search_top80(search, "sea");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->size(), 4u);
  EXPECT_EQ(top->front(), blue);

  // A damaged text model: the worker's traceback comes back whole.
  const fs::path text_model = clip_model_dir(data.data_dir()) / "text.onnx";
  fs::remove(text_model);
  sorvi::testing::write_file(text_model, std::string(600'000, 'x'));
  ::testing::internal::CaptureStderr();
  Result<Ids> broken = vector_search_cmd_blocking(search, "sea", 5);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().plain_text().starts_with("clip embed_query failed: Traceback"))
      << broken.error().plain_text();
  EXPECT_NE(log.find("Traceback"), std::string::npos);
}

// A blank text or a limit of 0 answers at once, without a worker (here there is no
// environment to run one in).
TEST(ClipSearch, BlankTextOrNoLimitStartsNothing) {
  sorvi::testing::ScratchDir dir;
  const db::SharedDb shared = sorvi::testing::open_shared_catalog(dir / "catalog");
  const ClipSearchContext search{
      .readers = std::make_shared<db::CatalogReaders>(dir / "catalog" / "sorvi.db", 2),
      .vectors = std::make_shared<db::ClipVectorIndex>(),
      .data_dir = dir / "data",
      .settings = sorvi::testing::offline_ai_settings()};
  EXPECT_EQ(vector_search_cmd_blocking(search, " \t\n", 10), Ids{});
  EXPECT_EQ(vector_search_cmd_blocking(search, "sea", 0), Ids{});
  EXPECT_EQ(semantic_search_top80(search, ""), Ids{});
  Result<Ids> needs_models = vector_search_cmd_blocking(search, "sea", 10);
  ASSERT_FALSE(needs_models);  // a real text does try, and finds no models to run
  EXPECT_TRUE(needs_models.error().plain_text().starts_with(
      "Could not download the image-text models: download "))
      << needs_models.error().plain_text();
}

}  // namespace
}  // namespace sorvi::ai
