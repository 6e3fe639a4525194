// The difference hash and the blur score of decoded pictures.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/media/blur_score.h"
#include "core/media/derivative_cache.h"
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

// The score indexing gives a picture file: its pixels shrunk to the thumbnail's size.
double indexed_score(const std::filesystem::path& file) {
  const Result<Picture> decoded = decode_oriented_image(file, kThumbnailSize);
  if (!decoded) {
    ADD_FAILURE() << file << ": " << decoded.error().full_text();
    return -1;
  }
  const Result<Picture> shrunk = shrink_for_derivative(*decoded, kThumbnailSize);
  if (!shrunk) {
    ADD_FAILURE() << file << ": " << shrunk.error().full_text();
    return -1;
  }
  return blur_score(*shrunk);
}

enum class Verdict { kBlurry, kNoDetail, kSharp };

// Regression: the variance of a Laplacian over the whole picture called a sharp subject on
// a smooth background blurry, and a dim or misty photo too, since the smooth part and the
// faint contrast averaged the crisp detail away.
TEST(BlurScore, JudgesTheCrispestDetailAgainstItsOwnContrast) {
  ScratchDir dir;
  // A kite in a clear sky, 640 x 400: the blurs below are those of -gaussian-blur 0x16
  // and -motion-blur 0x32 on a photo 1600 pixels wide, scaled to this width.
  const std::vector<std::string> sky = {"-size", "640x400", "gradient:#7fb2e5-#e8f1fb"};
  std::vector<std::string> kite = sky;
  kite.insert(kite.end(), {"-fill", "#d23", "-stroke", "#222", "-draw",
                           "polygon 420,100 450,140 420,200 390,140", "-fill", "none", "-stroke",
                           "#333", "-draw", "line 420,200 300,390"});
  std::vector<std::string> misty = kite;
  misty.insert(misty.end(), {"+level", "35%,65%"});  // contrast squeezed to 30 %
  const auto plus = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  const std::vector<std::string> defocus = {"-blur", "0x6.4"};
  const std::vector<std::string> shake = {"-motion-blur", "0x12.8"};
  struct Case {
    const char* name;
    std::vector<std::string> convert;
    Verdict verdict;
  };
  const Case cases[] = {
      {"kite in a clear sky", kite, Verdict::kSharp},
      {"misty kite", misty, Verdict::kSharp},
      {"dim line at night",
       {"-size", "640x400", "xc:#101010", "-fill", "none", "-stroke", "#383838", "-strokewidth",
        "3", "-draw", "line 0,300 640,220"},
       Verdict::kSharp},
      {"flat colour", {"-size", "640x400", "xc:#6a8"}, Verdict::kNoDetail},
      {"gradient", {"-size", "640x400", "gradient:navy-skyblue"}, Verdict::kNoDetail},
      {"radial gradient", {"-size", "640x400", "radial-gradient:white-black"}, Verdict::kNoDetail},
      {"kite defocused", plus(kite, defocus), Verdict::kBlurry},
      {"kite shaken", plus(kite, shake), Verdict::kBlurry},
      {"misty kite defocused", plus(misty, defocus), Verdict::kBlurry},
      {"misty kite shaken", plus(misty, shake), Verdict::kBlurry},
      {"texture defocused",
       {"-seed", "5", "-size", "640x400", "plasma:fractal", "-blur", "0x6.4"},
       Verdict::kBlurry},
      {"texture shaken",
       {"-seed", "5", "-size", "640x400", "plasma:fractal", "-motion-blur", "0x12.8"},
       Verdict::kBlurry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / (std::string(c.name) + ".png");
    make_picture(file, c.convert);
    const double score = indexed_score(file);
    switch (c.verdict) {
      case Verdict::kBlurry:
        EXPECT_LT(score, kBlurryBelow);
        break;
      case Verdict::kNoDetail:
        EXPECT_EQ(score, kNoDetailScore);
        break;
      case Verdict::kSharp:
        EXPECT_GE(score, kSharpFrom);
        break;
    }
  }
}

// Regression: a shake at an angle between the measured directions (30 degrees) left the
// edges that run along the motion crisp in a nearby direction, and the photo passed as
// sharp; one shaken along a measured direction was caught.
TEST(BlurScore, AShakeIsBlurryWhateverItsDirection) {
  ScratchDir dir;
  // A photo-like harbour, 640 x 400: the smear is that of -motion-blur 0x16 (about 32
  // pixels) on a photo 1600 pixels wide, scaled to this width.
  const std::vector<std::string> harbour = {
      "-seed", "7", "-size", "640x400", "plasma:fractal", "-blur", "0x0.5", "-fill", "#2a6",
      "-stroke", "black", "-draw", "circle 200,120 250,120", "-fill", "#e8d8b0", "-stroke",
      "none", "-draw", "rectangle 380,220 560,300", "-fill", "white", "-font", "DejaVu-Sans-Bold",
      "-pointsize", "28", "-annotate", "+60+330", "Harbour 7"};
  make_picture(dir / "sharp.jpg", harbour);
  EXPECT_GE(indexed_score(dir / "sharp.jpg"), kSharpFrom);
  for (const int angle : {0, 30, 45, 60, 90, 120, 150}) {
    SCOPED_TRACE(angle);
    const auto file = dir / fmt::format("shaken{}.jpg", angle);
    run_ok({kConvert, (dir / "sharp.jpg").string(), "-motion-blur",
            fmt::format("0x6.4+{}", angle), file.string()});
    EXPECT_LT(indexed_score(file), kBlurryBelow);
  }
}

TEST(BlurScore, PicturesSmallerThanATileAreJudgedToo) {
  const auto checker = [](std::uint32_t x, std::uint32_t y) -> std::uint8_t {
    return (x + y) % 2 ? 0 : 255;
  };
  const auto flat = [](std::uint32_t, std::uint32_t) -> std::uint8_t { return 90; };
  EXPECT_EQ(blur_score(grey_picture(1, 1, checker)), kNoDetailScore);  // no neighbours at all
  EXPECT_EQ(blur_score(grey_picture(5, 3, flat)), kNoDetailScore);
  EXPECT_GE(blur_score(grey_picture(2, 1, checker)), kSharpFrom);
  EXPECT_GE(blur_score(grey_picture(3, 2, checker)), kSharpFrom);
}

TEST(BlurScore, TheSamePixelsScoreTheSameFromJpegAndPng) {
  ScratchDir dir;
  // Small enough that the JPEG decodes at full size, like the PNG of its pixels.
  make_picture(dir / "kite.jpg",
               {"-size", "900x560", "gradient:#7fb2e5-#e8f1fb", "-fill", "#d23", "-stroke", "#222",
                "-draw", "polygon 590,140 630,196 590,280 546,196", "-quality", "92"});
  run_ok({kConvert, (dir / "kite.jpg").string(), (dir / "kite.png").string()});
  EXPECT_EQ(indexed_score(dir / "kite.jpg"), indexed_score(dir / "kite.png"));

  // Regression: larger, the JPEG is shrunk while it decodes (by 2, 4, 8) and the PNG was
  // averaged down by another whole factor, filtered otherwise: a 4608-pixel PNG scored
  // nearly twice as sharp as its JPEG.
  for (const std::uint32_t width : {1600u, 2400u, 4608u}) {
    SCOPED_TRACE(width);
    const std::string scale = fmt::format("scale {0},{0} ", width / 1152.0);
    const std::string stem = (dir / fmt::format("harbour{}", width)).string();
    make_picture(stem + ".jpg",
                 {"-size", fmt::format("{}x{}", width, width * 2 / 3), "gradient:#7fb2e5-#e8f1fb",
                  "-fill", "#d23", "-stroke", "#222", "-strokewidth", "2", "-draw",
                  scale + "polygon 590,140 630,196 590,280 546,196", "-fill", "#3a5", "-draw",
                  scale + "circle 300,500 360,540", "-stroke", "none", "-fill", "#123", "-font",
                  "DejaVu-Sans-Bold", "-pointsize", std::to_string(width / 28), "-annotate",
                  fmt::format("+{}+{}", width / 11, width / 2), "Harbour", "-quality", "92"});
    run_ok({kConvert, stem + ".jpg", "-define", "png:compression-level=1", stem + ".png"});
    const double jpeg = indexed_score(stem + ".jpg");
    const double png = indexed_score(stem + ".png");
    EXPECT_GE(jpeg, kSharpFrom);
    EXPECT_NEAR(png / jpeg, 1.0, 0.1) << "JPEG " << jpeg << ", PNG " << png;
  }
}

}  // namespace
}  // namespace sorvi::media
