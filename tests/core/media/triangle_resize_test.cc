#include "core/media/triangle_resize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sorvi::media {
namespace {

Picture picture(std::uint32_t width, std::uint32_t height, int bands,
                std::vector<std::uint8_t> samples) {
  Result<Picture> made = Picture::from_samples(width, height, bands, std::move(samples));
  if (!made) throw std::runtime_error(made.error().full_text());
  return std::move(*made);
}

// Against values worked by hand: doubling a black and a white pixel puts each output
// pixel's centre a quarter of the way between source centres.
TEST(TriangleResize, AnAreaGrowsAsTheFilterSays) {
  const Picture grey = picture(2, 1, 1, {0, 255});
  EXPECT_EQ(resize_area_to_rgb(grey, 0, 0, 2, 1, 4, 1),
            (std::vector<std::uint8_t>{0, 0, 0, 64, 64, 64, 191, 191, 191, 255, 255, 255}));
}

// Only the rectangle counts: the right half of a picture red on the left and blue on
// the right comes out blue however it is stretched or shrunk.
TEST(TriangleResize, OnlyTheAreaIsResized) {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool right = x >= 4;
      samples.insert(samples.end(),
                     {std::uint8_t(right ? 0 : 255), 0, std::uint8_t(right ? 255 : 0)});
    }
  }
  const Picture halves = picture(8, 4, 3, samples);
  for (const auto& [width, height] : {std::pair{3u, 2u}, std::pair{16u, 9u}}) {
    SCOPED_TRACE(width);
    const std::vector<std::uint8_t> out = resize_area_to_rgb(halves, 4, 1, 4, 3, width, height);
    ASSERT_EQ(out.size(), std::size_t{width} * height * 3);
    for (std::size_t i = 0; i < out.size(); i += 3) {
      EXPECT_EQ(out[i], 0);
      EXPECT_EQ(out[i + 2], 255);
    }
  }
}

}  // namespace
}  // namespace sorvi::media
