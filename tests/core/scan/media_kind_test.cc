/*
 * Checks that media_kind_for_path tells photos from videos by what follows the last dot of the
 * file name, in any letter case, and gives no kind otherwise.
 */
#include "core/scan/media_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvi::scan {
namespace {

TEST(MediaKindTest, ExtensionsInAnyLetterCase) {
  // x.tar.dng counts by its last extension, while .jpg is a name without one. The byte 0xff
  // prevents a match only when it is in the extension.
  const struct {
    std::string path;
    std::optional<std::string_view> kind;
  } cases[] = {
      {"/p/IMG.JPG", kPhoto},         {"/p/IMG.jpg", kPhoto},     {"/p/a.Jpeg", kPhoto},
      {"/p/raw.3FR", kPhoto},         {"/p/x.heic", kPhoto},      {"/p/x.tar.dng", kPhoto},
      {"/p/movie.M2TS", kVideo},      {"/p/clip.MoV", kVideo},    {"/p/a.webm", kVideo},
      {"/p/notes.txt", std::nullopt}, {"/p/a.xmp", std::nullopt}, {"/p/jpg", std::nullopt},
      {"/p/.jpg", std::nullopt},      {"/p/a.", std::nullopt},    {"/p/a.jpg.bak", std::nullopt},
      {"/p/a.jp\xff", std::nullopt},  {"/p/\xff.jpg", kPhoto},    {"/p/a.JPG ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(media_kind_for_path(c.path), c.kind);
  }
}

}  // namespace
}  // namespace sorvi::scan
