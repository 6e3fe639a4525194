/*
 * Checks the library row built from a file's path and file system data alone, along with the time
 * text it stores. The tests write real files into a scratch folder, build an item from each path
 * and compare fields or error text.
 */
#include "core/scan/base_media_item.h"

#include <gtest/gtest.h>

#include "base/path_text.h"
#include "core/scan/scan_fixtures.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::write_file;

TEST(FileTimeTextTest, WholeSecondsInUtcWithANumericOffset) {
  const struct {
    std::int64_t seconds;
    // The two ways of having no date differ: a time past year 9999 gives an empty text, a time
    // before 1970 gives no value.
    std::optional<std::string> text;
  } cases[] = {
      {0, "1970-01-01T00:00:00+00:00"},
      {1714558830, "2024-05-01T10:20:30+00:00"},
      {253402300799, "9999-12-31T23:59:59+00:00"},
      {253402300800, ""},  // no four-digit year left
      {-1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(file_time_text(c.seconds), c.text);
  }
}

TEST(BaseMediaItemTest, FillsWhatTheFileSystemTells) {
  ScratchDir dir;
  const struct {
    const char* name;
    const char* type;
  } cases[] = {{"IMG_1.JPG", "photo"}, {"clip.mov", "video"}, {"notes.txt", "photo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "sub" / c.name;
    write_file(path, "12345");
    // Set after the write, which would otherwise leave the current time on the file.
    testing::set_file_time(path, 1714558830);
    const Result<MediaItem> item = base_media_item_for_path(path);
    ASSERT_TRUE(item) << item.error().full_text();
    // Comparing whole items also proves that fields not set here keep their defaults. The capture
    // time equals the modification time, and a name with an unknown ending such as notes.txt
    // counts as a photo.
    MediaItem expected;
    expected.file_path = path.string();
    expected.file_name = c.name;
    expected.file_size = 5;
    expected.media_type = c.type;
    expected.captured_at = "2024-05-01T10:20:30+00:00";
    expected.modified_at = "2024-05-01T10:20:30+00:00";
    expected.capture_kind = "camera";
    EXPECT_EQ(*item, expected);
  }
}

TEST(BaseMediaItemTest, FailsForMissingFilesAndPathsWithANul) {
  ScratchDir dir;
  const Result<MediaItem> missing = base_media_item_for_path(dir / "gone.jpg");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().plain_text(), "No such file or directory (os error 2)");

  // Up to its NUL the text names the folder, which exists: no row may come of it.
  const Result<MediaItem> cut = base_media_item_for_path(dir.path().string() + '\0' + "/x.jpg");
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().plain_text(), "path contains a NUL character");
}

// A name that is not UTF-8 was refused: such files appeared nowhere in the library.
TEST(BaseMediaItemTest, ANameInAnyBytesIsRecordedUnderItsText) {
  ScratchDir dir;
  // A lone 0xE9 byte is not valid UTF-8; its text form carries U+EFE9 in that place.
  const fs::path latin1 = dir / "caf\xe9.jpg";
  write_file(latin1, "x");
  // The second path is the text form, which must lead back to the file named with the raw byte.
  for (const fs::path& given : {latin1, fs::path(path_text(latin1))}) {
    SCOPED_TRACE(path_text(given));
    const Result<MediaItem> item = base_media_item_for_path(given);
    ASSERT_TRUE(item) << item.error().full_text();
    EXPECT_EQ(item->file_path, path_text(dir / "caf\uefe9.jpg"));
    EXPECT_EQ(item->file_name, "caf\uefe9.jpg");
    EXPECT_EQ(item->file_size, 1);
  }
}

}  // namespace
}  // namespace sorvi::scan
