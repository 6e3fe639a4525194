#include "core/analysis/aesthetic_score.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::analysis {
namespace {

using sorvi::testing::make_picture;
using sorvi::testing::ScratchDir;

media::Picture grey_picture(std::uint32_t width, std::uint32_t height, std::uint8_t grey) {
  std::vector<std::uint8_t> samples(std::size_t{width} * height, grey);
  return *media::Picture::from_samples(width, height, 1, std::move(samples));
}

TEST(AestheticScore, RatesBrightnessAndContrast) {
  // Black and white halves, in RGB, larger than the 224 box so it is reduced.
  std::vector<std::uint8_t> halves;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) halves.insert(halves.end(), 3, x < 200 ? 0 : 255);
  }
  struct Case {
    const char* name;
    media::Picture picture;
    double expected;
  };
  const Case cases[] = {
      {"all black", grey_picture(64, 64, 0), 3.5},
      {"all white", grey_picture(64, 64, 255), 7.5},
      {"uniform grey of 200", grey_picture(500, 300, 200), 3.5 + 200.0 / 255 * 4},
      {"one pixel", grey_picture(1, 1, 128), 3.5 + 128.0 / 255 * 4},
      {"black and white halves", *media::Picture::from_samples(400, 300, 3, halves), 7.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(aesthetic_score(c.picture), c.expected, 1e-6);
  }
  EXPECT_NEAR(3.5 + 200.0 / 255 * 4, 6.637, 1e-3);
}

// A variance that rounding made slightly negative used to give a flat picture the full
// contrast term (a square root of a negative number is no number, and min(NaN, 2) was 2).
// Three pixels of rgb(0, 0, 21) are such a picture.
TEST(AestheticScore, AFlatPictureHasNoContrast) {
  struct Size {
    std::uint32_t width, height;
  };
  for (int blue : {21, 35, 168, 255}) {
    for (Size size : {Size{3, 1}, Size{1, 3}, Size{7, 7}, Size{333, 333}}) {
      SCOPED_TRACE(::testing::Message()
                   << "blue " << blue << ", " << size.width << " x " << size.height);
      std::vector<std::uint8_t> samples;
      for (std::uint32_t k = 0; k < size.width * size.height; ++k) {
        samples.insert(samples.end(), {0, 0, static_cast<std::uint8_t>(blue)});
      }
      const double score =
          aesthetic_score(*media::Picture::from_samples(size.width, size.height, 3, samples));
      ASSERT_NEAR(score, 3.5 + 0.114 * blue / 255.0 * 4, 1e-6);
    }
  }
  for (int grey = 0; grey < 256; ++grey) {
    SCOPED_TRACE(::testing::Message() << "grey " << grey);
    const double score = aesthetic_score(grey_picture(3, 1, static_cast<std::uint8_t>(grey)));
    ASSERT_NEAR(score, 3.5 + grey / 255.0 * 4, 1e-6);
  }
}

TEST(EstimateAestheticScore, ReadsPictureFiles) {
  ScratchDir dir;
  const auto grey = dir / "grey.png";
  make_picture(grey, {"-size", "640x480", "xc:rgb(200,200,200)"});
  EXPECT_NEAR(*estimate_aesthetic_score(grey), 3.5 + 200.0 / 255 * 4, 1e-6);

  // Alpha is dropped: a see-through white picture rates as white.
  const auto clear_white = dir / "clear.png";
  make_picture(clear_white, {"-size", "64x64", "xc:rgba(255,255,255,0.1)", "-define",
                             "png:color-type=6"});
  EXPECT_NEAR(*estimate_aesthetic_score(clear_white), 7.5, 1e-6);

  // A large JPEG of halves is shrunk while decoding and still rates as halves.
  const auto halves = dir / "halves.jpg";
  make_picture(halves, {"-size", "2000x1000", "xc:black", "-fill", "white", "-draw",
                        "rectangle 1000,0 1999,999"});
  EXPECT_NEAR(*estimate_aesthetic_score(halves), 7.5, 0.02);
}

TEST(EstimateAestheticScore, FailsForWhatIsNoPicture) {
  ScratchDir dir;
  const auto video = dir / "clip.mp4";
  sorvi::testing::run_ok({sorvi::testing::kFfmpeg, "-v", "quiet", "-f", "lavfi", "-i",
                          "testsrc=duration=1:size=64x64:rate=5", video.string()});
  const Result<double> from_video = estimate_aesthetic_score(video);
  ASSERT_FALSE(from_video);
  EXPECT_EQ(from_video.error().plain_text(), "open image");
  const Result<double> missing = estimate_aesthetic_score(dir / "missing.jpg");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().plain_text().find("os error 2"), std::string::npos);
}

}  // namespace
}  // namespace sorvi::analysis
