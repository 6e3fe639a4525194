/*
 * Checks the steps between a CLIP analysis and the catalogue row it changes, without starting a
 * worker. Labels are turned into tag JSON and a capture kind, scene_update_for combines them with
 * a score measured on an image, and store_scene_update writes the result with its embedding. The
 * storing test uses a real database in a scratch directory and depends on its order: insert,
 * update, move, then delete. The last test covers the handling of worker output, its stderr text
 * and its numbers.
 */
#include "core/ai/scene_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "clip_test_data.h"
#include "core/ai/worker_output.h"
#include "core/db/clip_embeddings.h"
#include "core/db/media_store.h"
#include "core/db/media_queries.h"
#include "core/db/open_database.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::ScratchDir;
using Labels = std::vector<PythonClipLabel>;

// Only fills in fields and does not touch the disk, so a path such as /a.jpg needs no file behind
// it.
MediaItem photo_at(const fs::path& path) {
  MediaItem item;
  item.file_path = path.string();
  item.file_name = path.filename().string();
  item.media_type = "photo";
  return item;
}

TEST(LabelsToJson, WritesTagsVerdictAndScoreOnly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Labels labels;
    std::string tags;
  };
  // Scores keep all their digits, and NaN, which JSON cannot express, becomes null while its label
  // stays.
  const std::vector<Case> cases = {
      {"none", {}, "[]"},
      {"in the given order", {{"beach", 0.61}, {"on_water", 0.2}},
       R"([{"label":"beach","score":0.61},{"label":"on_water","score":0.2}])"},
      {"unrounded", {{"dining", 0.123456789012345}},
       R"([{"label":"dining","score":0.123456789012345}])"},
      {"not a number", {{"flight", nan}}, R"([{"label":"flight","score":null}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaItem item = photo_at("/a.jpg");
    item.aesthetic_score = 5.0;
    item.capture_kind = "camera";
    // Copied before the call, so comparing whole items also shows that capture_kind and the other
    // fields were left alone.
    MediaItem expected = item;
    labels_to_json(item, c.labels, "unknown", std::nullopt);
    expected.scene_tags = c.tags;
    expected.indoor_outdoor = "unknown";
    expected.aesthetic_score = std::nullopt;  // cleared; the row update keeps the stored one
    EXPECT_EQ(item, expected);
  }
  MediaItem item = photo_at("/a.jpg");
  labels_to_json(item, Labels{}, "indoor", 7.25);
  EXPECT_EQ(item.aesthetic_score, 7.25);
  EXPECT_EQ(item.indoor_outdoor, "indoor");
}

TEST(CaptureKindFromLabels, FirstLabelOfEachKindAgainstItsThreshold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Labels labels;
    std::optional<std::string> kind;
  };
  // Kinds are tried in a fixed order, not by score: in the second case document_scan has 0.5 and
  // comes first, yet screenshot_ui at 0.18 decides. At 0.17 it falls short and document_scan at
  // 0.16 is taken. A reference passes at 0.15 but not at 0.149. NaN fails its comparison, so the
  // next kind gets its turn.
  const std::vector<Case> cases = {
      {{{"screenshot_ui", 0.17}, {"document_scan", 0.16}}, "document"},
      {{{"document_scan", 0.5}, {"screenshot_ui", 0.18}}, "screenshot"},
      {{{"technical_reference", 0.15}}, "reference"},
      {{{"technical_reference", 0.149}}, std::nullopt},
      {{{"document_scan", 0.1}, {"document_scan", 0.9}}, std::nullopt},  // only the first counts
      {{{"screenshot_ui", nan}, {"technical_reference", 0.2}}, "reference"},
      {{{"beach", 0.99}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(capture_kind_from_labels(cases[i].labels), cases[i].kind);
  }
}

TEST(SceneUpdate, TakesTheAestheticScoreFromTheAnalysedImage) {
  ScratchDir dir;
  sorvi::testing::make_picture(dir / "white.png", {"-size", "100x50", "xc:white"});
  sorvi::testing::make_picture(dir / "black.png", {"-size", "100x50", "xc:black"});
  sorvi::testing::write_file(dir / "text.jpg", "not a picture");
  const ClipAnalysis analysis{.labels = {{"document_scan", 0.9}},
                              .indoor_outdoor = "indoor",
                              .indoor_outdoor_confidence = 0.7,
                              .image_embedding = std::vector<float>{1, 0}};
  // The item names white.png in all three calls; only the last argument changes. Black giving 3.5
  // instead of 7.5 shows that the score comes from that image and not from the item's own path.
  const MediaItem item = photo_at(dir / "white.png");
  const SceneUpdate white = scene_update_for(item, analysis, dir / "white.png");
  EXPECT_EQ(white.item.aesthetic_score, 7.5);
  EXPECT_EQ(white.item.capture_kind, "document");
  EXPECT_EQ(white.item.scene_tags, R"([{"label":"document_scan","score":0.9}])");
  EXPECT_EQ(white.embedding, (std::vector<float>{1, 0}));
  EXPECT_EQ(scene_update_for(item, analysis, dir / "black.png").item.aesthetic_score, 3.5);
  const SceneUpdate unreadable = scene_update_for(item, analysis, dir / "text.jpg");
  EXPECT_EQ(unreadable.item.aesthetic_score, std::nullopt);
  EXPECT_EQ(unreadable.item.indoor_outdoor, "indoor");  // the rest is still written
}

TEST(SceneUpdate, StoresRowAndEmbeddingButRaisesNoRowThatWentAway) {
  ScratchDir dir;
  Result<db::CatalogDb> opened = db::open_database(dir / "sorvi.db");
  ASSERT_TRUE(opened);
  db::CatalogDb& db = *opened;
  MediaItem item = photo_at("/lib/a.jpg");
  item.aesthetic_score = 6.0;
  item.capture_kind = "screenshot";
  item.id = *db::upsert_media_item(db, item);

  // The embedding has unit length (0.36 + 0.64 = 1), and its dot product with the query {1, 0}
  // below is 0.6.
  const ClipAnalysis analysis{.labels = {{"beach", 0.9}},
                              .indoor_outdoor = "outdoor",
                              .image_embedding = std::vector<float>{0.6f, 0.8f}};
  SceneUpdate update = scene_update_for(item, analysis, "/lib/a.jpg");  // no such file: no score
  update.item.capture_kind = "";                        // as a kind-less analysis leaves it blank
  // The missing score and the blank kind leave the stored values standing, while tags and verdict
  // are replaced.
  ASSERT_TRUE(store_scene_update(db, update));
  const MediaItem stored = **db::get_media_item_by_id(db, item.id);
  EXPECT_EQ(stored.scene_tags, R"([{"label":"beach","score":0.9}])");
  EXPECT_EQ(stored.indoor_outdoor, "outdoor");
  EXPECT_EQ(stored.aesthetic_score, 6.0);      // kept
  EXPECT_EQ(stored.capture_kind, "screenshot");  // kept
  EXPECT_EQ(*db::rank_media_by_clip_embedding(db, std::vector<float>{1, 0}, 5),
            std::vector<std::int64_t>{item.id});

  // Moved to another path, or deleted, while it was analysed: no row comes back.
  ASSERT_TRUE(db.lock()->exec("UPDATE media_items SET file_path = '/lib/b.jpg'"));
  // The update still carries /lib/a.jpg. Storing it reports success, but the count stays at 1,
  // where an insert under the old path would make it 2.
  ASSERT_TRUE(store_scene_update(db, update));
  EXPECT_EQ(*db::count_media_items(db), 1);
  ASSERT_TRUE(db::delete_media_by_path(db, {"/lib/b.jpg"}, "/nonexistent/face_previews"));
  ASSERT_TRUE(store_scene_update(db, update));
  EXPECT_EQ(*db::count_media_items(db), 0);
}

TEST(WorkerOutput, EchoesLinesAndNarrowsNumbers) {
  struct Case {
    std::string bytes, echoed;
  };
  // A last line without a newline gets one, a carriage return at a line's end is dropped, blank
  // lines stay, and a byte that is not valid UTF-8 becomes the three bytes of U+FFFD.
  const std::vector<Case> cases = {
      {"", ""},
      {"one", "one\n"},
      {"one\r\ntwo\n", "one\ntwo\n"},
      {"\n\nthree\r", "\n\nthree\r\n"},
      {"bad \xff byte\n", "bad \xef\xbf\xbd byte\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    echo_worker_stderr(c.bytes);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.echoed) << c.bytes;
  }
  // Exact comparison works because each double is rounded to the nearest float, as the expected
  // values are.
  const std::vector<double> wide = {0.1, 1.0 / 3.0, -2.5};
  EXPECT_EQ(f64_vec_to_f32(wide), (std::vector<float>{0.1f, 1.0f / 3.0f, -2.5f}));
  EXPECT_EQ(default_worker_provider(), "unknown");
}

}  // namespace
}  // namespace sorvi::ai
