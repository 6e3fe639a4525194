// Face indexing around the worker: the stored box text, the picture chosen for an item,
// and storing faces with their previews and the item's face count.

#include "core/ai/face_indexing.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>

#include "core/db/catalog_fixture.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/face_previews.h"
#include "core/db/face_queries.h"
#include "core/db/face_store.h"
#include "core/db/media_store.h"
#include "core/db/people_store.h"
#include "core/ai/face_preview.h"
#include "testing/tool_run.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using db::testing::photo;
using sorvi::testing::kConvert;
using sorvi::testing::kFfmpeg;
using sorvi::testing::run_ok;

TEST(FaceBoxJson, WidenedShortestDigitsWholeNumbersWithAPoint) {
  const struct {
    std::array<float, 4> box;
    std::string text;
  } cases[] = {
      {{12, 30.5f, 100, 120}, "[12.0,30.5,100.0,120.0]"},
      {{0.1f, 0, -0.0f, 1e-7f}, "[0.10000000149011612,0.0,-0.0,1.0000000116860974e-7]"},
      {{1e20f, 3.4028235e38f, 16777216, 0.5f},
       "[1.0000000200408773e20,3.4028234663852886e38,16777216.0,0.5]"},
      {{std::numeric_limits<float>::quiet_NaN(), 1, 1, 1}, "[null,1.0,1.0,1.0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(face_box_json(c.box), c.text);
}

class FaceStorage : public db::testing::CatalogTest {
 protected:
  FaceStorage() {
    run_ok({kConvert, "-size", "400x300", "xc:white", "-fill", "blue", "-draw",
            "rectangle 100,100 139,139", picture_.string()});
  }

  PythonFaceRecord face(std::array<float, 4> box, std::vector<float> embedding = {0.6f, 0.8f}) {
    return {box, std::move(embedding)};
  }

  Result<std::uint64_t> store(std::int64_t media, const std::vector<PythonFaceRecord>& faces,
                              bool merge = false, std::optional<double> frame = std::nullopt) {
    return store_face_records(db_, media, picture_, thumbs_, faces, merge, frame);
  }

  std::vector<std::string> preview_files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(thumbs_ / "face_previews")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The preview file names the item's face rows record, sorted.
  std::vector<std::string> previews_of_rows(std::int64_t media) {
    std::vector<std::string> names;
    for (const FaceRecord& row :
         db::list_faces_for_media(db_, media).value_or(std::vector<FaceRecord>{})) {
      if (row.face_preview_path)
        names.push_back(fs::path(*row.face_preview_path).filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path picture_ = dir_ / "photo.png";
  fs::path thumbs_ = dir_ / "thumbs";
};

TEST_F(FaceStorage, StoresRowsPreviewsAndTheFaceCount) {
  const std::int64_t m = add(photo(picture_.string()));
  Result<std::uint64_t> stored =
      store(m, {face({100, 100, 40, 40}, {0.6f, 0.8f, 0.0f}), face({10, 20, 30, 40})});
  ASSERT_TRUE(stored) << stored.error().full_text();
  EXPECT_EQ(*stored, 2u);

  Result<std::vector<FaceRecord>> rows = db::list_faces_for_media(db_, m);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  const FaceRecord& first = (*rows)[0];
  EXPECT_EQ(first.bbox, (std::vector<float>{100, 100, 40, 40}));
  EXPECT_FALSE(first.person_id);
  EXPECT_FALSE(first.match_confidence);
  EXPECT_FALSE(first.source_frame_secs);
  // Recorded relative to the data folder, which holds the thumbnails folder.
  const fs::path preview = thumbs_ / "face_previews" / (std::to_string(first.id) + ".jpg");
  EXPECT_EQ(first.face_preview_path, "thumbs/face_previews/" + std::to_string(first.id) + ".jpg");
  EXPECT_TRUE(fs::is_regular_file(preview));
  // [0.6, 0.8, 0] in half precision, after its tag (embedding_blob.h).
  EXPECT_EQ(
      scalar(fmt::format("SELECT hex(embedding) FROM face_instances WHERE id = {}", first.id)),
      "68CD38663A0000");
  EXPECT_EQ(scalar(fmt::format("SELECT bbox_json FROM face_instances WHERE id = {}", first.id)),
            "[100.0,100.0,40.0,40.0]");
  EXPECT_EQ(scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", m)), "2");
}

TEST_F(FaceStorage, ReplacingRemovesOldRowsAndPreviewsMergingKeepsThem) {
  const std::int64_t m = add(photo(picture_.string()));
  ASSERT_TRUE(store(m, {face({100, 100, 40, 40}), face({10, 20, 30, 40})}));
  EXPECT_EQ(preview_files(), previews_of_rows(m));
  ASSERT_EQ(preview_files().size(), 2u);

  // Unnamed faces the detector no longer finds go.
  ASSERT_TRUE(store(m, {face({200, 50, 20, 20})}));
  EXPECT_EQ(preview_files(), previews_of_rows(m));
  ASSERT_EQ(preview_files().size(), 1u);
  EXPECT_EQ(scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", m)), "1");

  ASSERT_TRUE(store(m, {face({100, 100, 40, 40}), face({10, 20, 30, 40})}, true, 12.5));
  EXPECT_EQ(preview_files(), previews_of_rows(m));
  EXPECT_EQ(preview_files().size(), 3u);
  EXPECT_EQ(scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", m)), "3");
  EXPECT_EQ(scalar("SELECT group_concat(COALESCE(source_frame_secs, 'none'), ' ') FROM "
                   "(SELECT source_frame_secs FROM face_instances ORDER BY id)"),
            "none 12.5 12.5");

  // No face: every old one goes and the count is 0.
  Result<std::uint64_t> none = store(m, {});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0u);
  EXPECT_TRUE(preview_files().empty());
  EXPECT_EQ(scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", m)), "0");
}

// Regression: finding the faces of a photo again deleted the faces the user had named,
// leaving a person whose only face was there with none.
TEST_F(FaceStorage, FacesFoundAgainKeepTheirIdsPeopleAndMatchStates) {
  const std::int64_t m = add(photo(picture_.string()));
  ASSERT_TRUE(store(m, {face({100, 100, 40, 40}), face({10, 20, 30, 40}), face({250, 50, 30, 30}),
                        face({300, 200, 30, 30})}));
  const std::vector<FaceRecord> before = *db::list_faces_for_media(db_, m);
  const std::int64_t ann = *db::insert_person(db_, "Ann");
  const std::int64_t bob = *db::insert_person(db_, "Bob");
  // Ann named by the user on the first and third faces, Bob suggested on the second; the
  // fourth face stays unnamed.
  ASSERT_TRUE(db::set_face_person(db_, before[0].id, ann, std::nullopt));
  ASSERT_TRUE(db::set_face_person(db_, before[1].id, bob, 0.61));
  ASSERT_TRUE(db::set_face_person(db_, before[2].id, ann, std::nullopt));

  // Found again: the first two a little moved (overlap 0.5 or more), the fourth not at
  // all and the third at a place it shares too little with (overlap below 0.5); one
  // new face. Listed in another order than stored.
  ASSERT_TRUE(store(m, {face({60, 200, 30, 30}), face({12, 22, 30, 40}, {0.8f, 0.6f}),
                        face({104, 98, 40, 40}), face({265, 50, 30, 30})}));
  const std::vector<FaceRecord> after = *db::list_faces_for_media(db_, m);
  const auto by_id = [&](std::int64_t id) -> const FaceRecord* {
    for (const FaceRecord& face : after) {
      if (face.id == id) return &face;
    }
    return nullptr;
  };
  const FaceRecord* first = by_id(before[0].id);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->person_id, ann);
  EXPECT_FALSE(first->match_confidence);
  EXPECT_EQ(first->bbox, (std::vector<float>{104, 98, 40, 40}));
  const FaceRecord* second = by_id(before[1].id);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->person_id, bob);
  EXPECT_EQ(second->match_confidence, 0.61);
  EXPECT_EQ(scalar(fmt::format("SELECT hex(embedding) FROM face_instances WHERE id = {}",
                               second->id)),
            "68663ACD38");
  // The third, named by the user and not found again, stays as it was.
  const FaceRecord* third = by_id(before[2].id);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->person_id, ann);
  EXPECT_EQ(third->bbox, (std::vector<float>{250, 50, 30, 30}));
  // The unnamed fourth goes; the new place and the new face are new unnamed faces.
  EXPECT_FALSE(by_id(before[3].id));
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM face_instances WHERE person_id IS NULL"), "2");
  EXPECT_EQ(scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", m)), "5");
  // Every face has its own preview, the ones found again made anew at their own name.
  EXPECT_EQ(preview_files(), previews_of_rows(m));
  EXPECT_EQ(first->face_preview_path, before[0].face_preview_path);

  // A suggestion that is not found again goes: it was only the matcher's guess.
  ASSERT_TRUE(store(m, {face({104, 98, 40, 40})}));
  EXPECT_FALSE(db::list_faces_by_ids(db_, {before[1].id})->size());
  EXPECT_EQ(scalar("SELECT group_concat(person_id) FROM face_instances"),
            fmt::format("{},{}", ann, ann));
}

// Regression: a photo touched up outside Sorvi lost the names of its faces when they
// were found again; a face found again in it keeps its name only when it looks like the
// named one.
TEST_F(FaceStorage, AChangedPictureKeepsTheNamesOfTheFacesFoundAgainInIt) {
  const std::int64_t m = add(photo(picture_.string()));
  ASSERT_TRUE(store(m, {face({100, 100, 40, 40})}));
  const std::int64_t old_id = db::list_faces_for_media(db_, m)->front().id;
  const std::int64_t ann = *db::insert_person(db_, "Ann");
  ASSERT_TRUE(db::set_face_person(db_, old_id, ann, std::nullopt));

  struct Case {
    const char* name;
    const char* change;  // of the media row, as a new scan of the file would make it
    std::vector<float> look;
    bool found_again;
  };
  const Case cases[] = {
      {"faces stored before pictures were recorded count as found in it",
       "UPDATE face_instances SET picture_key = NULL", {0.6f, 0.8f}, true},
      {"metadata alone changed: the file's hash", "UPDATE media_items SET file_hash = 'ab'",
       {0.6f, 0.8f}, true},
      {"edited: the same face where it was", "UPDATE media_items SET phash = '0f0f0f0f0f0f0f0f'",
       {0.6f, 0.8f}, true},
      {"edited again: someone else where it was",
       "UPDATE media_items SET phash = '1f0f0f0f0f0f0f0f'", {0.8f, -0.6f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql(c.change);
    ASSERT_TRUE(store(m, {face({100, 100, 40, 40}, c.look)}));
    const std::vector<FaceRecord> faces = *db::list_faces_for_media(db_, m);
    // A named face not found again stays, hidden: her name is not drawn on the stranger.
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].id == old_id, c.found_again);
    EXPECT_EQ(faces[0].person_id.has_value(), c.found_again);
    EXPECT_EQ(db::list_faces_for_person(db_, ann, 10)->size(), c.found_again ? 1u : 0u);
    EXPECT_EQ(db::list_confirmed_face_embeddings(db_)->size(), 1u);
    // The hidden face keeps its preview.
    std::vector<std::string> previews = previews_of_rows(m);
    if (!c.found_again) previews.push_back(fmt::format("{}.jpg", old_id));
    std::sort(previews.begin(), previews.end());
    EXPECT_EQ(preview_files(), previews);
  }
}

TEST_F(FaceStorage, AVideoFrameFoundAgainLeavesTheOtherFramesFaces) {
  MediaItem video = photo(picture_.string());
  video.media_type = "video";
  const std::int64_t m = add(video);
  ASSERT_TRUE(store(m, {face({100, 100, 40, 40})}, true, 2.0));
  ASSERT_TRUE(store(m, {face({100, 100, 40, 40}), face({10, 20, 30, 40})}, true, 5.0));
  // 5.1 s is the frame of 5 s; the face not found there again stays when merging.
  ASSERT_TRUE(store(m, {face({102, 100, 40, 40})}, true, 5.1));
  EXPECT_EQ(scalar("SELECT group_concat(source_frame_secs || ':' || bbox_json, ' ') FROM "
                   "(SELECT * FROM face_instances ORDER BY id)"),
            "2.0:[100.0,100.0,40.0,40.0] 5.0:[102.0,100.0,40.0,40.0] 5.0:[10.0,20.0,30.0,40.0]");
  EXPECT_EQ(scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", m)), "3");
}

// Faces were stored with their previews cut, encoded and written inside the catalogue's
// transaction, under the shared lock: every other command waited for the JPEG encoder
// and the disk, and the enrichment's own connection kept every writer out meanwhile.
// Now the rows are committed first, the previews made with nothing held, then recorded;
// a face deleted in between records nothing and leaves no file.
TEST_F(FaceStorage, PreviewsAreMadeWithNoLockHeldAndRecordedOnceWritten) {
  const db::SharedDb shared = db::make_shared_db(open());
  for (const bool through_shared : {true, false}) {
    SCOPED_TRACE(through_shared ? "the shared catalogue" : "a catalogue of its own");
    const std::int64_t m = add(photo((dir_ / (through_shared ? "s.png" : "o.png")).string()));
    std::vector<std::int64_t> stored_ids;
    bool made = false;
    const auto picture = [&]() -> Result<media::PictureArea> {
      made = true;
      // The rows are committed: another connection sees them, without previews yet.
      Result<std::vector<FaceRecord>> rows = db::list_faces_for_media(db_, m);
      EXPECT_TRUE(rows && rows->size() == 2);
      for (const FaceRecord& row : rows.value_or(std::vector<FaceRecord>{})) {
        EXPECT_FALSE(row.face_preview_path);
        stored_ids.push_back(row.id);
      }
      // No transaction stays open, and the shared lock is free: another writer gets in.
      EXPECT_FALSE(db_.lock()->in_transaction());
      std::future<bool> writer = std::async(std::launch::async, [&] {
        auto catalog = shared->lock();
        return catalog.has_value() &&
               db::delete_face_instances(**catalog, {stored_ids.front()},
                                         db::face_preview_dir(thumbs_))
                   .has_value();
      });
      EXPECT_EQ(writer.wait_for(std::chrono::minutes(1)), std::future_status::ready)
          << "a lock was held while the previews were made";
      EXPECT_TRUE(writer.get());
      return decode_for_face_previews(picture_, {{{100, 100, 40, 40}, {10, 20, 30, 40}}});
    };
    const db::CatalogSteps catalogue =
        through_shared ? db::CatalogSteps(shared) : db::CatalogSteps(db_);
    const std::vector<PythonFaceRecord> found{face({100, 100, 40, 40}), face({10, 20, 30, 40})};
    Result<std::uint64_t> stored =
        store_face_records(catalogue, m, thumbs_, found, /*merge=*/false, std::nullopt, picture);
    ASSERT_TRUE(stored) << stored.error().full_text();
    EXPECT_EQ(*stored, 2u);
    ASSERT_TRUE(made);
    ASSERT_EQ(stored_ids.size(), 2u);
    // The face deleted meanwhile left no file; the other's preview is recorded.
    const std::string kept = std::to_string(stored_ids.back()) + ".jpg";
    EXPECT_EQ(previews_of_rows(m), std::vector<std::string>{kept});
    const std::string deleted = std::to_string(stored_ids.front()) + ".jpg";
    EXPECT_FALSE(fs::exists(thumbs_ / "face_previews" / deleted));
    EXPECT_TRUE(fs::is_regular_file(thumbs_ / "face_previews" / kept));
  }
}

TEST_F(FaceStorage, APreviewThatFailsLeavesTheFaceWithoutOne) {
  const std::int64_t m = add(photo(picture_.string()));
  ::testing::internal::CaptureStderr();
  Result<std::uint64_t> stored = store(m, {face({10, 10, 0.5f, 40}), face({100, 100, 40, 40})});
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(stored) << stored.error().full_text();
  EXPECT_EQ(*stored, 2u);
  Result<std::vector<FaceRecord>> rows = db::list_faces_for_media(db_, m);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_FALSE((*rows)[0].face_preview_path);
  EXPECT_TRUE((*rows)[1].face_preview_path);
  const fs::path path = thumbs_ / "face_previews" / (std::to_string((*rows)[0].id) + ".jpg");
  EXPECT_NE(log.find(fmt::format(
                "[face] preview write failed face_id={} path={}: bbox crop: bbox too small\n",
                (*rows)[0].id, path.string())),
            std::string::npos)
      << log;
  EXPECT_EQ(scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", m)), "2");
}

TEST_F(FaceStorage, AnUnreadablePictureStillStoresItsFaces) {
  const std::int64_t m = add(photo((dir_ / "gone.jpg").string()));
  ::testing::internal::CaptureStderr();
  Result<std::uint64_t> stored =
      store_face_records(db_, m, dir_ / "gone.jpg", thumbs_,
                         {face({1, 1, 5, 5}), face({9, 9, 5, 5})}, false, std::nullopt);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(stored) << stored.error().full_text();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM face_instances WHERE face_preview_path IS NULL"), "2");
  EXPECT_NE(log.find("No such file or directory"), std::string::npos) << log;
}

TEST_F(FaceStorage, ARowThatCannotBeInsertedEndsTheCall) {
  // No such media item: the foreign key refuses the row, and nothing is recounted.
  Result<std::uint64_t> stored = store(4711, {face({1, 1, 5, 5})});
  ASSERT_FALSE(stored);
  EXPECT_NE(stored.error().full_text().find("FOREIGN KEY"), std::string::npos)
      << stored.error().full_text();

  // The second of two new faces is refused: the item keeps its old faces and count, as
  // if the call had not been made.
  const std::int64_t m = add(photo(picture_.string()));
  ASSERT_TRUE(store(m, {face({100, 100, 40, 40})}));
  sql("CREATE TRIGGER refuse BEFORE INSERT ON face_instances WHEN NEW.bbox_json LIKE '[9.0,%' "
      "BEGIN SELECT RAISE(FAIL, 'refused'); END");
  ASSERT_FALSE(store(m, {face({10, 20, 30, 40}), face({9, 9, 20, 20})}));
  EXPECT_EQ(scalar(fmt::format("SELECT group_concat(bbox_json) FROM face_instances WHERE "
                               "media_item_id = {}",
                               m)),
            "[100.0,100.0,40.0,40.0]");
  EXPECT_EQ(scalar(fmt::format("SELECT face_count FROM media_items WHERE id = {}", m)), "1");
}

class FaceImageSource : public db::testing::CatalogTest {
 protected:
  // Three seconds of grey at 320 x 240.
  fs::path make_video() {
    const fs::path path = dir_ / "clip.mp4";
    run_ok({kFfmpeg, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
            "color=c=gray:s=320x240:r=25:d=3", "-pix_fmt", "yuv420p", path.string()});
    return path;
  }

  MediaItem video_item(const fs::path& path) {
    MediaItem item = photo(path.string());
    item.media_type = "video";
    item.id = add(item);
    return item;
  }

  fs::path thumbs_ = dir_ / "thumbs";
};

TEST_F(FaceImageSource, APhotoIsItsOwnFileAndOtherTypesAreRefused) {
  MediaItem item = photo("/photos/a.jpg");
  item.id = add(item);
  Result<fs::path> image = face_index_image_source(db_, thumbs_, item, 3.0);
  ASSERT_TRUE(image);
  EXPECT_EQ(*image, "/photos/a.jpg");
  EXPECT_FALSE(fs::exists(thumbs_));

  for (const char* type : {"Photo", "VIDEO", "audio", ""}) {
    item.media_type = type;
    Result<fs::path> refused = face_index_image_source(db_, thumbs_, item, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().plain_text(),
              std::string("Unsupported media type for face indexing: ") + type);
  }
}

TEST_F(FaceImageSource, AVideoGivesAFrameItsSizeAndAThumbnail) {
  const fs::path video = make_video();
  MediaItem item = video_item(video);
  Result<fs::path> first = face_index_image_source(db_, thumbs_, item, std::nullopt);
  ASSERT_TRUE(first) << first.error().full_text();
  EXPECT_EQ(first->parent_path(), thumbs_ / "video_frames");
  EXPECT_TRUE(first->filename().string().ends_with("_first.jpg"));
  EXPECT_EQ(item.width, 320);
  EXPECT_EQ(item.height, 240);
  ASSERT_TRUE(item.thumbnail_path);
  EXPECT_TRUE(item.thumbnail_path->ends_with("_512_o3.jpg"));
  EXPECT_TRUE(fs::is_regular_file(*item.thumbnail_path));
  // ... and the row was written back.
  Result<std::optional<MediaItem>> stored = db::get_media_item_by_id(db_, item.id);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->width, 320);
  EXPECT_EQ((*stored)->thumbnail_path, item.thumbnail_path);

  Result<fs::path> at = face_index_image_source(db_, thumbs_, item, 1.5);
  ASSERT_TRUE(at) << at.error().full_text();
  EXPECT_TRUE(at->filename().string().ends_with("_at_1500ms.jpg"));
  EXPECT_TRUE(fs::is_regular_file(*at));
}

TEST_F(FaceImageSource, AVideoThatCannotBeReadFailsWithTheToolsMessage) {
  sorvi::testing::write_file(dir_ / "broken.mp4", "not a video");
  MediaItem item = video_item(dir_ / "broken.mp4");
  Result<fs::path> frame = face_index_image_source(db_, thumbs_, item, std::nullopt);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().plain_text(), "ffmpeg first frame failed");
}

}  // namespace
}  // namespace sorvi::ai
