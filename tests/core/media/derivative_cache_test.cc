/*
 * Checks how a thumbnail's file name is derived from its source path and size, and how the
 * thumbnail is made, reused or refused. The first two tests only call derivative_cache_path and
 * touch no file. The others work in a ScratchDir of their own, where they write a source and pass
 * it to get_or_create_derivative. They look at the disk as well as at the result, since a leftover
 * file or folder counts as a failure too.
 */
#include "core/media/derivative_cache.h"

#include <gtest/gtest.h>

#include "core/media/media_fixtures.h"
#include "core/media/picture_decoder.h"

namespace sorvi::media {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted before a test compares them with
// a list. Folders below this one are not entered.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The names are written out in full because they are the cache's only key: after a change to the
// encoding or the ending, thumbnails already on disk would no longer be found.
TEST(DerivativeCache, NamesFollowTheSourcePathAndSize) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Photos\\a.jpg", "QzpcUGhvdG9zXGEuanBn_512_o3.jpg"},
      {"C:\\Photos\\\xc3\xa4.jpg", "QzpcUGhvdG9zXMOkLmpwZw_512_o3.jpg"},
      // A byte that is not UTF-8 is encoded as its catalogue text names it (U+EFFF,
      // base/path_text.h), so two such names never share a thumbnail.
      {"/a\xff.jpg", "L2Huv78uanBn_512_o3.jpg"},
      {"/a\uefff.jpg", "L2Huv78uanBn_512_o3.jpg"},
      {"/a\xfe.jpg", "L2Huv74uanBn_512_o3.jpg"},
  };
  for (const auto& [source, name] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(derivative_cache_path(source, "/thumbs", 512), fs::path("/thumbs") / name);
  }
  EXPECT_EQ(derivative_cache_path("C:\\Photos\\a.jpg", "/thumbs", 256).filename(),
            "QzpcUGhvdG9zXGEuanBn_256_o3.jpg");
}

TEST(DerivativeCache, LongPathsGetAHashedNameThatStillEndsLikeAThumbnail) {
  // 183 bytes encode to 244 characters: with "_512_o3.jpg" exactly 255 bytes.
  const std::string longest_plain = "/" + std::string(182, 'p');
  const std::string name = derivative_cache_path(longest_plain, "/t", 512).filename();
  EXPECT_EQ(name.size(), 255u);
  EXPECT_FALSE(name.starts_with("sha256~"));

  // One byte more makes 184, which encode to 246 characters without padding; with the 11 of the
  // ending that is 257, over the 255 bytes a file name may have.
  const std::string a = derivative_cache_path(longest_plain + "a", "/t", 512).filename();
  const std::string b = derivative_cache_path(longest_plain + "b", "/t", 512).filename();
  EXPECT_TRUE(a.starts_with("sha256~")) << a;
  EXPECT_TRUE(a.ends_with("_512_o3.jpg"));
  EXPECT_LE(a.size(), 255u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, derivative_cache_path(longest_plain + "a", "/t", 512).filename());
}

TEST(DerivativeCache, APhotoDeepInLongFoldersGetsAThumbnail) {
  ScratchDir dir;
  fs::path folder = dir.path();
  while (folder.string().size() < 200) folder /= std::string(40, 'f');
  fs::create_directories(folder);
  // The name fills the path up to 300 bytes, less the slash and ".jpg". Encoded, they would take
  // 400 characters, so the thumbnail needs a hashed name although each part of the source path is
  // short enough.
  const fs::path photo = folder / (std::string(300 - folder.string().size() - 1 - 4, 'n') + ".jpg");
  ASSERT_EQ(photo.string().size(), 300u);
  make_picture(photo, {"-size", "64x64", "xc:blue"});

  const auto thumbnail = get_or_create_derivative(photo, dir / "thumbs", 512);
  ASSERT_TRUE(thumbnail) << thumbnail.error().full_text();
  EXPECT_TRUE(fs::exists(*thumbnail));
  EXPECT_TRUE(thumbnail->filename().string().ends_with("_512_o3.jpg"));
}

TEST(DerivativeCache, SmallPicturesAreEnlargedAndTheCacheIsNeverRewritten) {
  ScratchDir dir;
  const fs::path photo = dir / "wide.png";
  make_picture(photo, {"-size", "200x100", "xc:yellow"});
  const fs::path thumbs = dir / "thumbs" / "nested";  // made on demand

  const auto first = get_or_create_derivative(photo, thumbs, 512);
  ASSERT_TRUE(first) << first.error().full_text();
  const auto made = decode_image_as_stored(*first);
  ASSERT_TRUE(made);
  // The long side goes from 200 to 512, a factor of 2.56, which takes 100 to 256.
  EXPECT_EQ(made->width(), 512u);
  EXPECT_EQ(made->height(), 256u);
  // A JPEG starts with these two bytes, so the PNG was converted and not copied.
  const std::string bytes = read_file(*first);
  EXPECT_EQ(bytes.substr(0, 2), "\xff\xd8");

  // The key is the path and size only: a changed source keeps its old derivative, and
  // a hit does not even need a readable source.
  make_picture(photo, {"-size", "100x100", "xc:black"});
  EXPECT_EQ(get_or_create_derivative(photo, thumbs, 512), *first);
  fs::remove(photo);
  EXPECT_EQ(get_or_create_derivative(photo, thumbs, 512), *first);
  EXPECT_EQ(read_file(*first), bytes);
  // Writes leave no temporary files behind.
  EXPECT_EQ(names_in(thumbs), std::vector<std::string>{first->filename()});
}

TEST(DerivativeCache, FailuresLeaveNothingBehind) {
  ScratchDir dir;
  write_file(dir / "notes.jpg", "not a picture at all");
  const auto undecodable = get_or_create_derivative(dir / "notes.jpg", dir / "thumbs", 512);
  ASSERT_FALSE(undecodable);
  EXPECT_EQ(undecodable.error().plain_text(), "open image");
  EXPECT_FALSE(fs::exists(dir / "thumbs"));

  // A thumbnails "folder" that is a file: the write step names the file it tried.
  make_picture(dir / "ok.png", {"-size", "10x10", "xc:red"});
  write_file(dir / "blocked", "");
  const auto unwritable = get_or_create_derivative(dir / "ok.png", dir / "blocked", 512);
  ASSERT_FALSE(unwritable);
  // Only the fixed start of the temporary file's name is compared; it shows that the write begins
  // inside the target folder.
  EXPECT_TRUE(unwritable.error().plain_text().starts_with("create " + (dir / "blocked").string() +
                                                          "/.sorvi-"))
      << unwritable.error().full_text();
  EXPECT_EQ(unwritable.error().causes(), std::vector<std::string>{"Not a directory (os error 20)"});
}

}  // namespace
}  // namespace sorvi::media
