// The difference hash and the blur score of decoded pictures.
#include <gtest/gtest.h>

#include "core/media/blur_score.h"
#include "core/media/difference_hash.h"
#include "core/media/media_fixtures.h"
#include "core/media/picture_decoder.h"

namespace sorvi::media {
namespace {

using namespace testing;

// A grey picture whose value at (x, y) is `value(x, y)`.
template <class Value>
Picture grey_picture(std::uint32_t width, std::uint32_t height, Value&& value) {
  std::vector<std::uint8_t> samples(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) samples[y * width + x] = value(x, y);
  }
  return *Picture::from_samples(width, height, 1, std::move(samples));
}

TEST(DifferenceHash, UniformAndGradientPictures) {
  EXPECT_EQ(dhash_hex(grey_picture(640, 480, [](auto, auto) { return 128; })), "0000000000000000");
  const auto left_bright = [](std::uint32_t x, std::uint32_t) {
    return static_cast<std::uint8_t>(255 - x * 255 / 899);
  };
  EXPECT_EQ(dhash_hex(grey_picture(900, 600, left_bright)), "ffffffffffffffff");
  const auto right_bright = [](std::uint32_t x, std::uint32_t) {
    return static_cast<std::uint8_t>(x * 255 / 899);
  };
  EXPECT_EQ(dhash_hex(grey_picture(900, 600, right_bright)), "0000000000000000");
}

TEST(DifferenceHash, BitOrderIsRowMajorFromTheLeastSignificantBit) {
  // 9 x 8 needs no resizing. A bright pixel followed by a darker one sets exactly the
  // bit of its own position: (0, 0) → bit 0, (3, 2) → bit 19, (7, 7) → bit 63.
  const auto marks = [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
    const bool bright = (x == 0 && y == 0) || (x == 3 && y == 2) || (x == 7 && y == 7);
    return bright ? 200 : 100;
  };
  EXPECT_EQ(dhash_hex(grey_picture(9, 8, marks)), "8000000000080001");

  // In colour the luma weights decide: blue (18) is darker than red (54), green (182)
  // brighter than blue; equal averages would set no bit.
  std::vector<std::uint8_t> samples(9 * 8 * 3, 0);
  const std::uint8_t row0[] = {255, 0, 0, 0, 0, 255, 0, 255, 0};
  std::copy(std::begin(row0), std::end(row0), samples.begin());
  for (std::size_t i = 9; i < 9 * 8 * 3; i += 3) samples[i + 1] = 255;  // the rest green
  EXPECT_EQ(dhash_hex(*Picture::from_samples(9, 8, 3, samples)), "0000000000000001");
}

TEST(DifferenceHash, FileHashIgnoresOrientation) {
  ScratchDir dir;
  const auto photo = dir / "turned.jpg";
  make_picture(photo,
               {"-size", "320x240", "gradient:white-black", "-rotate", "-90", "-quality", "100"});
  run_ok({kExiftool, "-q", "-overwrite_original", "-Orientation#=6", photo.string()});
  const auto as_stored = dhash_file_hex(photo);
  ASSERT_TRUE(as_stored) << as_stored.error().full_text();
  EXPECT_EQ(*as_stored, "ffffffffffffffff");  // stored bright on the left
  const auto upright = decode_oriented_image(photo);
  ASSERT_TRUE(upright);
  EXPECT_NE(dhash_hex(*upright), *as_stored);

  const auto missing = dhash_file_hex(dir / "missing.jpg");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().plain_text(), "No such file or directory (os error 2)");
}

TEST(BlurScore, FlatAndTooThinPicturesScoreZero) {
  EXPECT_EQ(blur_score(grey_picture(600, 400, [](auto, auto) { return 77; })), 0.0);
  const auto checker = [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
    return (x + y) % 2 ? 0 : 255;
  };
  EXPECT_EQ(blur_score(grey_picture(1000, 4, checker)), 0.0);   // fitted to 512 x 2
  EXPECT_GT(blur_score(grey_picture(1000, 10, checker)), 0.0);  // fitted to 512 x 5
}

TEST(BlurScore, ScoreIsTheLaplacianVarianceOverFiftyCappedAtHundred) {
  // At exactly 512 x 512 nothing is resampled. A checkerboard of contrast d has a
  // Laplacian of ±4d (variance 16 d²); stripes one pixel wide ±2d (variance 4 d²).
  struct Case {
    const char* pattern;
    int contrast;
    double score;
  };
  const Case cases[] = {
      {"checker", 1, 0.32},  {"checker", 5, 8.0},  {"checker", 17, 92.48}, {"checker", 18, 100},
      {"stripes", 35, 98.0}, {"stripes", 36, 100}, {"stripes", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.contrast));
    const bool checker = std::string_view(c.pattern) == "checker";
    const Picture picture = grey_picture(512, 512, [&](std::uint32_t x, std::uint32_t y) {
      const bool odd = checker ? (x + y) % 2 : x % 2;
      return static_cast<std::uint8_t>(100 + (odd ? c.contrast : 0));
    });
    EXPECT_NEAR(blur_score(picture), c.score, 1e-9);
  }
}

TEST(BlurScore, ShrunkPixelsAreFittedFromTheFullSize) {
  // Pixels of 1000 x 4 standing for a picture of 4000 x 16: fitted to 512 x 2 either way.
  const auto checker = [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
    return (x + y) % 2 ? 0 : 255;
  };
  std::vector<std::uint8_t> samples(1000 * 4);
  for (std::uint32_t i = 0; i < samples.size(); ++i) samples[i] = checker(i % 1000, i / 1000);
  EXPECT_EQ(blur_score(*Picture::from_samples(1000, 4, 1, samples, 4000, 16)), 0.0);
}

// Regression: JPEGs were shrunk on load to cover the 512 box alone before they were
// scored, which scored detailed photos 15-25 % below the score of all their pixels, and
// a JPEG below a PNG of the same pixels.
TEST(BlurScore, IndexingScoresAJpegAsItsFullPixelsScore) {
  ScratchDir dir;
  // Photo-like detail: smooth shapes under sensor grain, 15 megapixels.
  run_ok({kConvert, "-seed", "3", "-size", "600x400", "plasma:fractal", "-resize", "4800x3200!",
          "-attenuate", "0.3", "+noise", "Gaussian", "-quality", "92",
          (dir / "photo.jpg").string()});
  // The very pixels the JPEG decodes to, kept losslessly.
  run_ok({kConvert, (dir / "photo.jpg").string(), (dir / "photo.png").string()});

  const Result<Picture> every_pixel = decode_oriented_image(dir / "photo.png", 1u << 20);
  ASSERT_TRUE(every_pixel) << every_pixel.error().full_text();
  ASSERT_EQ(every_pixel->pixel_width(), 4800u);
  const double reference = blur_score(*every_pixel);
  ASSERT_GT(reference, 0.5);

  for (const char* name : {"photo.jpg", "photo.png"}) {
    SCOPED_TRACE(name);
    const Result<Picture> indexed = decode_oriented_image(dir / name, kBlurScoreCoverSize);
    ASSERT_TRUE(indexed) << indexed.error().full_text();
    EXPECT_NEAR(blur_score(*indexed) / reference, 1.0, 0.02);
  }
  // What the 512 box alone gave, for the record of how far off that was.
  const Result<Picture> thumbnail_sized = decode_oriented_image(dir / "photo.jpg", 512);
  ASSERT_TRUE(thumbnail_sized);
  EXPECT_LT(blur_score(*thumbnail_sized) / reference, 0.9);
}

}  // namespace
}  // namespace sorvi::media
