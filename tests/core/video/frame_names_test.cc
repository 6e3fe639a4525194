/*
 * Checks the rules by which extracted frames get their file names. A video's path becomes a stem,
 * a time in seconds becomes whole milliseconds, and a filmstrip frame is known again by its stem
 * and number. The stem must differ between videos and stay short enough for the longest ending,
 * because files of many videos may share a folder.
 */
#include "core/video/frame_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace sorvi::video {
namespace {

TEST(FrameNamesTest, StemIsTheUrlSafeBase64OfThePathText) {
  // The 8 bytes make two groups of three and a rest of two, so 4 + 4 + 3 = 11 characters, with no
  // padding sign.
  EXPECT_EQ(frame_name_stem("/v/a.mp4"), "L3YvYS5tcDQ");
  // A path in bytes that are not UTF-8 has the stem of its catalogue text
  // (base/path_text.h): the same file either way, and another name another stem.
  EXPECT_EQ(frame_name_stem(std::string("/v/\xff.mp4")), frame_name_stem("/v/\uefff.mp4"));
  // Bytes that are not UTF-8 must stay distinct: replacing both by one common character would give
  // two videos the same stem.
  EXPECT_NE(frame_name_stem(std::string("/v/\xff.mp4")), frame_name_stem(std::string("/v/\xfe.mp4")));
}

TEST(FrameNamesTest, LongPathsGetAHashedStemThatKeepsEveryNameWithinALimit) {
  // 160 bytes make 214 characters of base64, 244 with the ending below; 400 bytes would make 534,
  // so such a path cannot be spelled out in a name.
  for (const std::size_t length : {160u, 170u, 400u, 4000u}) {
    SCOPED_TRACE(length);
    const std::string path = "/" + std::string(length - 1, 'v');
    const std::string stem = frame_name_stem(path);
    // The smallest 64-bit time has the most characters, 20 with its sign, which makes this ending
    // 30 long.
    const std::string longest = stem + "_at_-9223372036854775808ms.jpg";
    EXPECT_LE(longest.size(), 255u);
    if (length > 170) {
      EXPECT_TRUE(stem.starts_with("sha256~")) << stem;
    }
  }
  // Different long paths keep different stems.
  EXPECT_NE(frame_name_stem("/" + std::string(300, 'a')),
            frame_name_stem("/" + std::string(301, 'a')));
}

TEST(FrameNamesTest, MillisecondsRoundHalfAwayFromZeroAndSaturate) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Half a millisecond goes away from zero on both sides: 0.0005 s is 0.5 ms and gives 1, its
  // negative gives -1, while 0.4 ms gives 0. Values beyond 64 bits stop at the nearest limit, and
  // a NaN counts as 0.
  const struct {
    double seconds;
    std::int64_t millis;
  } cases[] = {
      {1.5, 1500},
      {12.0, 12000},
      {-1.5, -1500},
      {0.0005, 1},
      {-0.0005, -1},
      {0.0004, 0},
      {10000, 10000000},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e300, kMax},
      {-1e300, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(frame_time_millis(c.seconds), c.millis);
  }
}

TEST(FrameNamesTest, FilmstripFramesMatchTheirOwnStemOnly) {
  // A number needs four digits or more, so 0001 and 10000 match and 001 does not. The stem must
  // match from the first character to the underscore, which keeps abcd and xabc apart from abc.
  const struct {
    const char* name;
    bool frame;
  } cases[] = {
      {"abc_0001.jpg", true},       {"abc_10000.jpg", true},      {"abc_first.jpg", false},
      {"abc_at_1500ms.jpg", false}, {"abc_001.jpg", false},       {"abc_0001.JPG", false},
      {"abcd_0001.jpg", false},     {"abc_0001_0001.jpg", false}, {"abc_12a4.jpg", false},
      {"xabc_0001.jpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_filmstrip_frame_of(c.name, "abc"), c.frame);
  }
}

}  // namespace
}  // namespace sorvi::video
