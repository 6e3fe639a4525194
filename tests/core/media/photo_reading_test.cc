#include "core/media/photo_reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/media/content_hash.h"
#include "core/media/media_fixtures.h"

namespace sorvi::media {
namespace {

using namespace testing;

// read_photo must give what the single-purpose readers give, whether it holds the file
// in memory or, for a large one, lets each reader go to the file.
void expect_same_as_single_readers(const std::filesystem::path& photo) {
  const PhotoReading reading = read_photo(photo);
  EXPECT_EQ(reading.file_hash, sha256_file_hex(photo).value());
  EXPECT_EQ(reading.exif, read_exif(photo));
  EXPECT_EQ(reading.place, read_xmp_place(photo));
  const auto alone = decode_oriented_image(photo);
  ASSERT_TRUE(reading.picture) << reading.picture.error().full_text();
  ASSERT_TRUE(alone);
  EXPECT_EQ(reading.picture->width(), alone->width());
  EXPECT_EQ(reading.picture->height(), alone->height());
  EXPECT_TRUE(std::ranges::equal(reading.picture->samples(), alone->samples()));
}

TEST(PhotoReading, OneReadGivesWhatEachReaderGives) {
  ScratchDir dir;
  const auto photo = dir / "tagged.jpg";
  make_picture(photo, {"-size", "1200x900", "plasma:", "-seed", "7"});
  run_ok({kExiftool, "-q", "-overwrite_original", "-Make=Fujifilm", "-Model=X-T5",
          "-DateTimeOriginal=2023:06:01 12:00:00", "-Orientation#=8", "-XMP-photoshop:City=Lisboa",
          photo.string()});
  expect_same_as_single_readers(photo);
  const PhotoReading reading = read_photo(photo);
  EXPECT_EQ(reading.exif.camera_make, "Fujifilm");
  EXPECT_EQ(reading.place.city, "Lisboa");
  EXPECT_EQ(reading.picture->width(), 900u);

  // Past the in-memory limit (a sparse tail that JPEG readers ignore).
  const auto large = dir / "large.jpg";
  std::filesystem::copy_file(photo, large);
  std::filesystem::resize_file(large, kReadOnceLimit + 1);
  expect_same_as_single_readers(large);
}

TEST(PhotoReading, AnUnreadableFileGivesNothingButTheReason) {
  ScratchDir dir;
  const PhotoReading reading = read_photo(dir / "gone.jpg");
  EXPECT_EQ(reading.file_hash, std::nullopt);
  EXPECT_EQ(reading.exif, ExifInfo{});
  EXPECT_EQ(reading.place, XmpPlace{});
  ASSERT_FALSE(reading.picture);
  EXPECT_EQ(reading.picture.error().plain_text(), "No such file or directory (os error 2)");

  // A text file is hashed and searched, but is no picture.
  write_file(dir / "notes.txt", "plain words");
  const PhotoReading text = read_photo(dir / "notes.txt");
  EXPECT_EQ(text.file_hash, sha256_hex("plain words"));
  ASSERT_FALSE(text.picture);
  EXPECT_EQ(text.picture.error().plain_text(), "open image");
}

// The scan, the file watcher and command handlers read photos at the same time; the
// libraries' one-time set-up and the XMP toolkit must hold up to that.
TEST(PhotoReading, SeveralThreadsReadAtOnce) {
  ScratchDir dir;
  const auto photo = dir / "shared.jpg";
  make_picture(photo, {"-size", "800x600", "gradient:red-blue"});
  run_ok({kExiftool, "-q", "-overwrite_original", "-Make=Canon", "-XMP-photoshop:City=Lisboa",
          "-XMP-dc:Subject=harbour", photo.string()});
  const PhotoReading expected = read_photo(photo);
  ASSERT_TRUE(expected.picture);

  std::vector<std::thread> threads;
  std::atomic<int> same{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 4; ++i) {
        const PhotoReading r = read_photo(photo);
        if (r.file_hash == expected.file_hash && r.exif == expected.exif &&
            r.place == expected.place && r.picture &&
            std::ranges::equal(r.picture->samples(), expected.picture->samples())) {
          ++same;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(same.load(), 24);
}

}  // namespace
}  // namespace sorvi::media
