// Small JPEGs decoded by libjpeg alone: the same pixels as libvips' loader, which made
// the looks already kept in catalogues.
#include "core/media/small_jpeg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/media/media_fixtures.h"
#include "core/media/picture_decoder.h"

namespace sorvi::media {
namespace {

using namespace testing;

// Each picture is written afresh for every cover, then decoded by decode_small_jpeg from its bytes
// and by decode_image_as_stored from its file. Both start from the same encoded JPEG, so a
// difference comes from decoding alone. The fixed seeds keep the plasma pictures repeatable.
TEST(SmallJpegDecoder, GivesLibvipsPixelsForEveryShapeAndCover) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a thumbnail's shape", {"-seed", "1", "-size", "512x341", "plasma:"}},
      {"odd sides", {"-seed", "2", "-size", "513x343", "plasma:"}},
      {"sides one short of even", {"-seed", "3", "-size", "511x383", "plasma:"}},
      {"no shrink covers it", {"-seed", "4", "-size", "300x203", "plasma:"}},
      {"tiny", {"-seed", "5", "-size", "9x7", "plasma:"}},
      {"grey", {"-seed", "6", "-size", "512x384", "plasma:", "-colorspace", "Gray"}},
      {"progressive", {"-seed", "7", "-size", "512x384", "plasma:", "-interlace", "Plane"}},
      {"colour at full resolution",
       {"-seed", "8", "-size", "384x512", "plasma:", "-sampling-factor", "1x1"}},
  };
  for (const auto& c : cases) {
    // The covers fall on both sides of the pictures' sizes: 512x341 can shrink for 64 and 256 but
    // not for 512, while 9x7 is smaller than all three.
    for (std::uint32_t cover : {64u, 256u, 512u}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", cover " << cover);
      const auto path = dir / "picture.jpg";
      make_picture(path, c.args);
      const Result<Picture> ours = decode_small_jpeg(read_file(path), cover);
      ASSERT_TRUE(ours) << ours.error().full_text();
      const Result<Picture> theirs = decode_image_as_stored(path, cover);
      ASSERT_TRUE(theirs) << theirs.error().full_text();
      EXPECT_EQ(ours->width(), theirs->width());
      EXPECT_EQ(ours->height(), theirs->height());
      EXPECT_EQ(ours->pixel_width(), theirs->pixel_width());
      EXPECT_EQ(ours->pixel_height(), theirs->pixel_height());
      EXPECT_EQ(ours->bands(), theirs->bands());
      // Samples must match exactly, with no tolerance for rounding; ranges::equal also fails when
      // the two lengths differ.
      EXPECT_TRUE(std::ranges::equal(ours->samples(), theirs->samples()));
    }
  }
}

TEST(SmallJpegDecoder, LeavesEverythingElseToTheGeneralDecoder) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> args;
  } refused[] = {
      {"a PNG", "picture.png", {"-seed", "1", "-size", "64x48", "plasma:"}},
      {"a CMYK JPEG",
       "cmyk.jpg",
       {"-seed", "1", "-size", "64x48", "plasma:", "-colorspace", "CMYK"}},
      {"a picture larger than a thumbnail", "large.jpg", {"-size", "2100x2000", "xc:gray"}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    make_picture(dir / c.file, c.args);
    // The 2100x2000 picture is refused although cover 256 asks for a small result, so the limit is
    // on the source's size, not on the output's.
    EXPECT_FALSE(decode_small_jpeg(read_file(dir / c.file), 256));
  }
  // A JPEG cut short fails cleanly, or gives what it holds; it never takes the process.
  make_picture(dir / "whole.jpg", {"-seed", "1", "-size", "512x384", "plasma:"});
  const std::string whole = read_file(dir / "whole.jpg");
  // Zero is empty input, two bytes leave just the start marker FF D8, and half the file breaks off
  // part way through.
  for (std::size_t kept : {std::size_t{0}, std::size_t{2}, std::size_t{300}, whole.size() / 2}) {
    SCOPED_TRACE(kept);
    const Result<Picture> cut = decode_small_jpeg(std::string_view(whole).substr(0, kept), 256);
    if (cut) {
      // Either outcome passes, but a returned picture must keep the whole one's scaled width: 512
      // halves to 256, however little data was there.
      EXPECT_EQ(cut->pixel_width(), 256u);
    }
  }
}

}  // namespace
}  // namespace sorvi::media
