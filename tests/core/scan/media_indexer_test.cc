#include "core/scan/media_indexer.h"

#include <gtest/gtest.h>

#include "base/time_text.h"
#include "core/db/look_signatures.h"
#include "core/db/media_edits.h"
#include "core/db/media_store.h"
#include "core/media/derivative_cache.h"
#include "core/media/look_signature.h"
#include "core/scan/base_media_item.h"
#include "core/scan/scan_fixtures.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::row_of;
using testing::write_file;

class MediaIndexerTest : public testing::CatalogTest {
 protected:
  Status index(const fs::path& path, const video::VideoTools& tools = {}) {
    return index_media_file(db_, path, thumbs_, tools);
  }

  void index_ok(const fs::path& path) {
    const Status indexed = index(path);
    ASSERT_TRUE(indexed) << indexed.error().full_text();
  }

  const fs::path library_ = dir_ / "library";
  const fs::path thumbs_ = dir_ / "thumbs";
};

TEST_F(MediaIndexerTest, APhotoGetsEverythingItsFileHolds) {
  const fs::path photo = testing::make_camera_jpeg(library_ / "IMG_1.JPG");
  testing::set_file_time(photo, 1714558830);
  index_ok(photo);

  const MediaItem row = row_of(db_, photo);
  EXPECT_EQ(row.file_name, "IMG_1.JPG");
  EXPECT_EQ(row.media_type, "photo");
  EXPECT_EQ(row.file_size, static_cast<std::int64_t>(fs::file_size(photo)));
  EXPECT_EQ(row.file_hash, testing::sha256sum(photo));
  EXPECT_EQ(row.width, 48);  // upright
  EXPECT_EQ(row.height, 64);
  EXPECT_EQ(row.captured_at, "2019-07-14T18:03:00+00:00");
  EXPECT_EQ(row.modified_at, "2024-05-01T10:20:30+00:00");
  EXPECT_EQ(row.camera_make, "Canon");
  EXPECT_EQ(row.camera_model, "EOS R6");
  EXPECT_NEAR(row.gps_lat.value_or(0), 60.17, 1e-6);
  EXPECT_NEAR(row.gps_lon.value_or(0), 24.94, 1e-6);
  EXPECT_EQ(row.capture_kind, "camera");
  EXPECT_EQ(row.thumbnail_path, media::derivative_cache_path(photo, thumbs_, 512).string());
  EXPECT_TRUE(fs::exists(*row.thumbnail_path));
  ASSERT_TRUE(row.phash);
  EXPECT_EQ(row.phash->size(), 16u);
  EXPECT_TRUE(row.blur_score);
  EXPECT_FALSE(row.duration_secs);
}

TEST_F(MediaIndexerTest, PhotosWithoutExifOrPicture) {
  const fs::path plain = testing::make_plain_jpeg(library_ / "plain.jpg", "green");
  const fs::path screenshot = testing::make_screenshot_png(library_ / "shot.png");
  const fs::path text = library_ / "notes.txt";
  write_file(text, "no picture here");
  for (const fs::path& p : {plain, screenshot}) index_ok(p);
  const Status not_a_picture = index(text);
  ASSERT_FALSE(not_a_picture);
  EXPECT_TRUE(
      not_a_picture.error().plain_text().starts_with("cannot decode the picture: open image"))
      << not_a_picture.error().plain_text();

  const MediaItem plain_row = row_of(db_, plain);
  EXPECT_EQ(plain_row.captured_at, plain_row.modified_at);  // the file time stands in
  EXPECT_EQ(plain_row.capture_kind, "unknown");
  EXPECT_TRUE(plain_row.thumbnail_path);

  EXPECT_EQ(row_of(db_, screenshot).capture_kind, "screenshot");

  // Passed here by a caller, a file of no kind is read as a photo that does not decode:
  // its row is written, hashed, but with no size and no thumbnail.
  const MediaItem text_row = row_of(db_, text);
  EXPECT_EQ(text_row.media_type, "photo");
  EXPECT_EQ(text_row.file_hash, testing::sha256sum(text));
  EXPECT_FALSE(text_row.width);
  EXPECT_FALSE(text_row.thumbnail_path);
  EXPECT_FALSE(text_row.phash);
}

// Regression: a JPEG cut to a tenth of its bytes was counted indexed, with a mostly grey
// thumbnail and a blur score above most real photos; one damaged after it was indexed
// kept the thumbnail and scores of the picture it no longer holds.
TEST_F(MediaIndexerTest, APictureCutShortOrDamagedFailsWithItsReasonAndKeepsItsRow) {
  fs::create_directories(library_);
  const fs::path whole = library_ / "whole.jpg";
  sorvi::testing::make_picture(whole, {"-seed", "6", "-size", "640x480", "plasma:"});
  const std::string bytes = read_file(whole);
  const fs::path cut = library_ / "cut.jpg";
  write_file(cut, bytes.substr(0, bytes.size() / 10));
  const fs::path damaged = library_ / "damaged.png";
  sorvi::testing::make_picture(damaged, {"-seed", "6", "-size", "320x240", "plasma:"});
  const fs::path later = library_ / "later.jpg";
  fs::copy_file(whole, later);
  index_ok(later);
  const MediaItem before = row_of(db_, later);
  ASSERT_TRUE(before.thumbnail_path && before.blur_score && before.phash);
  std::string png = read_file(damaged);
  for (std::size_t i = png.size() / 2; i < png.size() / 2 + 64; ++i) png[i] ^= 0x5a;
  write_file(damaged, png);
  write_file(later, bytes.substr(0, bytes.size() / 2));
  testing::set_file_time(later, 1714558840);

  for (const fs::path& file : {cut, damaged, later}) {
    SCOPED_TRACE(file);
    const Status indexed = index(file);
    ASSERT_FALSE(indexed);
    EXPECT_TRUE(
        indexed.error().plain_text().starts_with("cannot decode the picture: decode image: "))
        << indexed.error().plain_text();
    const MediaItem row = row_of(db_, file);
    EXPECT_EQ(row.file_hash, testing::sha256sum(file));
    EXPECT_EQ(row.file_size, static_cast<std::int64_t>(fs::file_size(file)));
    EXPECT_FALSE(row.width);
    EXPECT_FALSE(row.thumbnail_path);
    EXPECT_FALSE(row.phash);
    EXPECT_FALSE(row.blur_score);
    EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM look_signatures WHERE media_item_id = {}",
                                 row.id)),
              "0");
  }
  EXPECT_EQ(row_of(db_, later).id, before.id);
}

// Regression: BMP pictures were catalogued without size, thumbnail or fingerprints.
TEST_F(MediaIndexerTest, ABmpGetsItsSizeThumbnailAndFingerprints) {
  fs::create_directories(library_);
  sorvi::testing::run_ok({sorvi::testing::kConvert, "-size", "120x90", "gradient:red-navy",
                          "BMP3:" + (library_ / "scan.bmp").string()});
  index_ok(library_ / "scan.bmp");
  const MediaItem row = row_of(db_, library_ / "scan.bmp");
  EXPECT_EQ(row.width, 120);
  EXPECT_EQ(row.height, 90);
  ASSERT_TRUE(row.thumbnail_path);
  EXPECT_TRUE(fs::exists(*row.thumbnail_path));
  EXPECT_TRUE(row.phash);
  EXPECT_TRUE(row.blur_score);
}

TEST_F(MediaIndexerTest, AVideoGetsItsDurationAndFirstFrame) {
  const fs::path video = testing::make_video(library_ / "clip.MP4");
  index_ok(video);
  const MediaItem row = row_of(db_, video);
  EXPECT_EQ(row.media_type, "video");
  EXPECT_NEAR(row.duration_secs.value_or(0), 2.0, 0.05);
  EXPECT_EQ(row.width, 320);
  EXPECT_EQ(row.height, 240);
  EXPECT_EQ(row.capture_kind, "unknown");
  EXPECT_EQ(row.captured_at, row.modified_at);
  EXPECT_FALSE(row.file_hash);
  ASSERT_TRUE(row.thumbnail_path);
  EXPECT_TRUE(row.thumbnail_path->ends_with("_512_o3.jpg"));
  EXPECT_TRUE(fs::exists(*row.thumbnail_path));
  EXPECT_EQ(row.phash.value_or("").size(), 16u);
}

// Every video copied from a phone was dated the day it was copied.
TEST_F(MediaIndexerTest, AVideoIsDatedByItsRecordingTime) {
  const fs::path video = testing::make_phone_video(library_ / "IMG_0042.MOV");
  testing::set_file_time(video, 1714558830);
  index_ok(video);
  const MediaItem row = row_of(db_, video);
  EXPECT_EQ(row.captured_at, "2021-08-14T09:30:15+00:00");
  EXPECT_EQ(row.modified_at, "2024-05-01T10:20:30+00:00");
  EXPECT_NEAR(row.duration_secs.value_or(0), 0.5, 0.1);
  EXPECT_EQ(row.width, 120);  // upright
  EXPECT_EQ(row.height, 160);
}

// The look kept with each row is the very look the analysis takes of the thumbnail file,
// so that whether a row's look came from indexing or from the file changes nothing.
TEST_F(MediaIndexerTest, TheThumbnailsLookIsKeptWithItsRow) {
  fs::create_directories(library_);
  const auto picture = [&](const std::string& name, std::vector<std::string> args) {
    sorvi::testing::make_picture(library_ / name, std::move(args));
    return library_ / name;
  };
  struct Case {
    const char* name;
    fs::path file;
  };
  const fs::path photo = picture("photo.jpg", {"-seed", "3", "-size", "400x250", "plasma:"});
  const fs::path framed =
      picture("framed.png", {photo.string(), "-bordercolor", "#202020", "-border", "10%"});
  const Case cases[] = {
      {"a photo", photo},
      {"a photo stored sideways", testing::make_camera_jpeg(library_ / "IMG_1.JPG")},
      {"a screenshot in a frame", framed},
      {"a grey picture", picture("grey.png", {"-size", "300x200", "gradient:#202020-#e0e0e0"})},
      {"a picture smaller than its thumbnail",
       picture("small.png", {"-seed", "4", "-size", "150x97", "plasma:"})},
      {"a picture of odd sides",
       picture("odd.jpg", {"-seed", "5", "-size", "1001x333", "plasma:"})},
      {"a video", testing::make_video(library_ / "clip.mp4")},
  };
  const auto expect_kept_look = [&](const fs::path& file) {
    const MediaItem row = row_of(db_, file);
    ASSERT_TRUE(row.thumbnail_path);
    const Result<std::vector<db::LookSource>> sources =
        db::load_look_sources(db_, std::vector<std::int64_t>{row.id});
    ASSERT_TRUE(sources && sources->size() == 1u);
    ASSERT_TRUE(sources->front().look) << "no look of the row's present source";
    const Result<media::LookSignature> of_file = media::look_of_thumbnail(*row.thumbnail_path);
    ASSERT_TRUE(of_file) << of_file.error().full_text();
    EXPECT_EQ(media::decode_look(*sources->front().look), *of_file);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    index_ok(c.file);
    expect_kept_look(c.file);
  }
  // The part inside the frame is kept too.
  const Result<media::LookSignature> framed_look =
      media::look_of_thumbnail(*row_of(db_, framed).thumbnail_path);
  EXPECT_EQ(framed_look ? framed_look->views.size() : 0u, 2u);

  // A changed file's row keeps the look of its new thumbnail; a file that does not decode
  // keeps none.
  sorvi::testing::make_picture(photo, {"-seed", "9", "-size", "400x250", "plasma:"});
  testing::set_file_time(photo, 1714558840);
  index_ok(photo);
  expect_kept_look(photo);
  const fs::path text = library_ / "notes.txt";
  write_file(text, "no picture here");
  EXPECT_FALSE(index(text));
  EXPECT_EQ(scalar(fmt::format("SELECT COUNT(*) FROM look_signatures WHERE media_item_id = {}",
                               row_of(db_, text).id)),
            "0");
}

TEST_F(MediaIndexerTest, AVideoWithoutTheToolIsStillCatalogued) {
  const fs::path video = testing::make_video(library_ / "clip.mkv");
  const Status indexed =
      index(video, {.ffmpeg = "sorvi-no-such-ffmpeg", .ffprobe = "sorvi-no-such-ffprobe"});
  ASSERT_TRUE(indexed) << indexed.error().full_text();
  const MediaItem row = row_of(db_, video);
  EXPECT_FALSE(row.duration_secs);
  EXPECT_FALSE(row.width);
  EXPECT_FALSE(row.thumbnail_path);
  EXPECT_EQ(row.capture_kind, "camera");
}

TEST_F(MediaIndexerTest, AnUnchangedFileIsNotWrittenAgain) {
  const fs::path photo = testing::make_plain_jpeg(library_ / "a.jpg", "red");
  index_ok(photo);
  const std::int64_t id = row_of(db_, photo).id;
  // Any write of the row would replace the sentinel name.
  sql("UPDATE media_items SET file_name = 'sentinel'");
  index_ok(photo);
  EXPECT_EQ(scalar("SELECT file_name FROM media_items"), "sentinel");

  // A row without the 512-pixel thumbnail is indexed fully.
  sql("UPDATE media_items SET thumbnail_path = '/t/x_256_o3.jpg'");
  index_ok(photo);
  EXPECT_EQ(row_of(db_, photo).file_name, "a.jpg");
  EXPECT_EQ(row_of(db_, photo).id, id);
}

// Regression: a catalogue scored by the earlier sharpness measure kept those scores, on
// another scale, however often the library was scanned again.
TEST_F(MediaIndexerTest, AScoreOfAnEarlierMeasureIsMeasuredAgain) {
  const fs::path photo = testing::make_camera_jpeg(library_ / "IMG_1.JPG");
  index_ok(photo);
  const std::optional<double> measured = row_of(db_, photo).blur_score;
  ASSERT_TRUE(measured);
  EXPECT_EQ(scalar("SELECT blur_score_version FROM media_items"),
            std::to_string(kBlurScoreVersion));
  // What opening a catalogue of the earlier measure leaves (schema.h).
  sql("UPDATE media_items SET blur_score = NULL, blur_score_version = 1");
  index_ok(photo);
  EXPECT_EQ(row_of(db_, photo).blur_score, measured);
  EXPECT_EQ(scalar("SELECT blur_score_version FROM media_items"),
            std::to_string(kBlurScoreVersion));
  // A score of the measure just before, on the same scale, is kept until the scan
  // measures the photo again.
  sql(fmt::format("UPDATE media_items SET blur_score = 0.5, blur_score_version = {}",
                  kBlurScoreVersion - 1));
  index_ok(photo);
  EXPECT_EQ(row_of(db_, photo).blur_score, measured);
  EXPECT_EQ(scalar("SELECT blur_score_version FROM media_items"),
            std::to_string(kBlurScoreVersion));
}

TEST_F(MediaIndexerTest, AChangedFileGetsANewRowAndThumbnailAndStaysProtected) {
  const fs::path photo = testing::make_plain_jpeg(library_ / "a.jpg", "red");
  testing::set_file_time(photo, 1714558830);
  index_ok(photo);
  const MediaItem before = row_of(db_, photo);
  const std::string thumbnail_before = read_file(*before.thumbnail_path);
  sql("UPDATE media_items SET is_protected = 1, file_name = 'sentinel'");

  testing::make_plain_jpeg(photo, "blue", "48x64");
  testing::set_file_time(photo, 1714558840);
  index_ok(photo);
  const MediaItem after = row_of(db_, photo);
  EXPECT_EQ(after.file_name, "a.jpg");
  EXPECT_NE(after.file_hash, before.file_hash);
  EXPECT_EQ(after.width, 48);
  EXPECT_EQ(after.modified_at, "2024-05-01T10:20:40+00:00");
  EXPECT_TRUE(after.is_protected);
  EXPECT_EQ(after.thumbnail_path, before.thumbnail_path);
  EXPECT_NE(read_file(*after.thumbnail_path), thumbnail_before);
}

TEST_F(MediaIndexerTest, AHandEditIsNoChangeOfTheFile) {
  const fs::path photo = testing::make_plain_jpeg(library_ / "a.jpg", "red");
  testing::set_file_time(photo, 1714558830);
  index_ok(photo);
  sql("UPDATE media_items SET capture_kind = 'document', modified_at = datetime('now')");
  index_ok(photo);
  EXPECT_EQ(row_of(db_, photo).capture_kind, "document");

  // Written after the edit: indexed again.
  testing::make_plain_jpeg(photo, "blue");
  testing::set_file_time(photo, unix_now() + 10);
  index_ok(photo);
  EXPECT_EQ(row_of(db_, photo).capture_kind, "unknown");
}

// The watcher's rename, a copy that dates the file anew, or a newer build's measure
// made indexing read a file again: the capture kind the user chose, or the analysis
// found, went back to the one indexing gives, and a picture without a capture time
// took the day of the copy for its date.
TEST_F(MediaIndexerTest, ReadingAFileAgainKeepsWhatItsRowWasGiven) {
  const fs::path chosen = testing::make_plain_jpeg(library_ / "chosen.jpg", "red");
  const fs::path analysed = testing::make_plain_jpeg(library_ / "analysed.jpg", "green");
  for (const fs::path& photo : {chosen, analysed}) {
    testing::set_file_time(photo, 1714558830);
    index_ok(photo);
  }
  ASSERT_TRUE(db::update_capture_kind(db_, row_of(db_, chosen).id, "reference"));
  MediaItem labelled = row_of(db_, analysed);
  labelled.capture_kind = "document";
  ASSERT_TRUE(db::upsert_media_item(db_, labelled));

  // The same content under a new file time, then a new content.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "touched");
    for (const fs::path& photo : {chosen, analysed}) {
      if (changed) testing::make_plain_jpeg(photo, "blue", "40x30");
      testing::set_file_time(photo, 1714558830 + (changed ? 200 : 100));
    }
    for (const fs::path& photo : {chosen, analysed}) index_ok(photo);
    EXPECT_EQ(row_of(db_, chosen).capture_kind, "reference");
    EXPECT_EQ(row_of(db_, analysed).capture_kind, changed ? "unknown" : "document");
    EXPECT_EQ(row_of(db_, analysed).captured_at,
              changed ? "2024-05-01T10:23:50+00:00" : "2024-05-01T10:20:30+00:00");
  }
}

TEST_F(MediaIndexerTest, AFileThatCannotBeReadWritesNothing) {
  const Status missing = index(library_ / "gone.jpg");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().plain_text(), "No such file or directory (os error 2)");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_items"), "0");
}

}  // namespace
}  // namespace sorvi::scan
