// Face previews: the crop worked out in 32-bit floats, and the picture written from it.

#include "core/ai/face_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/media/image_info.h"
#include "core/media/picture_decoder.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::ScratchDir;

// Regression: the box and its margins were stretched to the square preview, so a tall
// face looked wide and flat; the crop is a square around the box's centre. Regression: a
// square reaching past the picture's edge was moved inside it, so the preview of a face
// at the edge showed its neighbour; the square stays centred and only its part inside
// the picture is cut.
TEST(FacePreviewCrop, ASquareCentredOnTheBox) {
  const struct {
    const char* name;
    std::array<float, 4> box;
    std::uint32_t width, height;
    PreviewSquare square;
  } cases[] = {
      // Side 1.24 x 100 = 124 around the centre (125, 250).
      {"a tall box", {100, 200, 50, 100}, 1000, 1000, {63, 188, 124, {63, 188, 124, 124}}},
      {"a wide box", {200, 100, 100, 50}, 1000, 1000, {188, 63, 124, {188, 63, 124, 124}}},
      {"at the left edge", {10, 10, 100, 50}, 1000, 1000, {-2, -27, 124, {0, 0, 122, 97}}},
      {"past the right edge", {990, 10, 40, 40}, 1000, 1000, {985, 5, 50, {985, 5, 15, 50}}},
      {"larger than the picture", {0, 0, 640, 480}, 640, 480,
       {-77, -157, 794, {0, 0, 640, 480}}},
      {"one pixel picture", {0, 0, 1, 1}, 1, 1, {-1, -1, 3, {0, 0, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<PreviewSquare> square = face_preview_square(c.box, c.width, c.height);
    ASSERT_TRUE(square) << square.error().full_text();
    EXPECT_EQ(std::tie(square->x, square->y, square->side),
              std::tie(c.square.x, c.square.y, c.square.side));
    const media::PixelRect& in = square->inside;
    EXPECT_EQ(std::tie(in.x, in.y, in.width, in.height),
              std::tie(c.square.inside.x, c.square.inside.y, c.square.inside.width,
                       c.square.inside.height));
  }
}

TEST(FacePreviewCrop, BoxesThatCannotBeCropped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    std::array<float, 4> box;
    std::uint32_t width, height;
    std::string chain;
  } cases[] = {
      {"half a pixel wide", {10, 10, 0.5f, 20}, 100, 100, "bbox crop: bbox too small"},
      {"no height", {10, 10, 20, 0}, 100, 100, "bbox crop: bbox too small"},
      {"negative", {10, 10, -5, 20}, 100, 100, "bbox crop: bbox too small"},
      {"NaN", {nan, 10, 20, 20}, 100, 100, "bbox crop: non-finite bbox"},
      {"infinite", {10, 10, inf, 20}, 100, 100, "bbox crop: non-finite bbox"},
      {"empty picture", {0, 0, 10, 10}, 0, 10, "picture has no pixels"},
      {"wholly outside", {2000, 2000, 10, 10}, 100, 100, "bbox crop: bbox outside the picture"},
      {"beyond any picture", {-3e38f, 0, 10, 10}, 100, 100,
       "bbox crop: bbox outside the picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<PreviewSquare> square = face_preview_square(c.box, c.width, c.height);
    ASSERT_FALSE(square);
    EXPECT_EQ(square.error().full_text(), c.chain);
  }
}

// A picture of the given size and bands, filled with `fill`, with the rectangle `mark`
// in `mark_colour`.
media::Picture painted(std::uint32_t width, std::uint32_t height, int bands,
                       std::array<std::uint8_t, 3> fill, media::PixelRect mark,
                       std::array<std::uint8_t, 3> mark_colour) {
  std::vector<std::uint8_t> samples;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool marked =
          x >= mark.x && x < mark.x + mark.width && y >= mark.y && y < mark.y + mark.height;
      for (int b = 0; b < bands; ++b) samples.push_back((marked ? mark_colour : fill)[b]);
    }
  }
  return *media::Picture::from_samples(width, height, bands, std::move(samples));
}

// The mean of each channel over the picture at `path`.
std::array<double, 3> mean_colour(const fs::path& path) {
  Result<media::Picture> picture = media::decode_oriented_image(path, 1024);
  EXPECT_TRUE(picture) << picture.error().full_text();
  std::array<double, 3> sum{};
  for (std::size_t i = 0; i < picture->samples().size(); ++i) sum[i % 3] += picture->samples()[i];
  for (double& s : sum) s /= static_cast<double>(picture->samples().size() / 3);
  return sum;
}

TEST(FacePreview, IsASquareAroundTheBoxScaledTo256) {
  ScratchDir dir;
  // A wide red face on blue: the preview, a square of 124 (its width and a 12 % margin
  // either side) around it, is red where the face is.
  const media::Picture picture =
      painted(400, 300, 3, {0, 0, 255}, {100, 100, 100, 50}, {255, 0, 0});
  const fs::path out = dir / "previews" / "17.jpg";
  Status written = write_face_preview(picture, {100, 100, 100, 50}, out);
  ASSERT_TRUE(written) << written.error().full_text();
  Result<media::ImageInfo> info = media::read_image_info(out);
  ASSERT_TRUE(info) << info.error().full_text();
  EXPECT_EQ(info->width, 256u);
  EXPECT_EQ(info->height, 256u);
  const std::array<double, 3> mean = mean_colour(out);
  // 100 x 50 of the 124 x 124 crop is red: 33 %.
  EXPECT_NEAR(mean[0], 0.325 * 255, 12);
  EXPECT_NEAR(mean[2], 0.675 * 255, 12);
}

// Regression: the square of a face at the picture's edge was moved inside the picture,
// so the face sat off centre and its neighbour came in (a stranger at the edge of a
// selfie got the selfie-taker's face as preview). Now the square is padded with black.
TEST(FacePreview, AFaceAtTheEdgeStaysInTheMiddlePaddedWithBlack) {
  ScratchDir dir;
  // A red face at the left edge of a blue picture, a green neighbour right of it.
  media::Picture picture = painted(300, 200, 3, {0, 0, 255}, {0, 75, 50, 50}, {255, 0, 0});
  std::vector<std::uint8_t> samples(picture.samples().begin(), picture.samples().end());
  for (std::uint32_t y = 75; y < 125; ++y) {
    for (std::uint32_t x = 56; x < 106; ++x) {
      samples[(y * 300 + x) * 3] = 0;
      samples[(y * 300 + x) * 3 + 1] = 255;
      samples[(y * 300 + x) * 3 + 2] = 0;
    }
  }
  picture = *media::Picture::from_samples(300, 200, 3, std::move(samples));
  const fs::path out = dir / "edge.jpg";
  ASSERT_TRUE(write_face_preview(picture, {0, 75, 50, 50}, out));
  Result<media::Picture> preview = media::decode_oriented_image(out, 1024);
  ASSERT_TRUE(preview) << preview.error().full_text();
  ASSERT_EQ(preview->width(), 256u);
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::span<const std::uint8_t> row = preview->row(y);
    return std::array<int, 3>{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
  };
  // The square, 62 pixels from x = -6, is 6/62 padding on the left: 25 columns.
  double red_x = 0;
  int red = 0;
  int green = 0;
  for (std::uint32_t y = 0; y < 256; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      const std::array<int, 3> p = pixel(x, y);
      if (p[0] > 180 && p[1] < 80 && p[2] < 80) {
        red_x += x;
        ++red;
      }
      if (p[1] > 180 && p[0] < 80) ++green;
    }
  }
  ASSERT_GT(red, 0);
  EXPECT_NEAR(red_x / red, 128, 3);  // the face in the middle
  EXPECT_EQ(green, 0);               // and no one beside it
  for (std::uint32_t y : {5u, 128u, 250u}) {
    const std::array<int, 3> padding = pixel(8, y);
    EXPECT_LT(padding[0] + padding[1] + padding[2], 40) << "row " << y;
  }
}

TEST(FacePreview, GreyPicturesGiveColourPreviewsAndTinyBoxesAreStretched) {
  ScratchDir dir;
  const media::Picture grey = painted(50, 40, 1, {200, 0, 0}, {10, 10, 3, 2}, {20, 0, 0});
  const fs::path out = dir / "1.jpg";
  ASSERT_TRUE(write_face_preview(grey, {10, 10, 3, 2}, out));
  Result<media::Picture> read = media::decode_oriented_image(out, 1024);
  ASSERT_TRUE(read) << read.error().full_text();
  EXPECT_EQ(read->bands(), 3);
  EXPECT_EQ(read->width(), 256u);
  EXPECT_EQ(read->height(), 256u);
}

// The previews of a picture's faces come out the same whether the whole picture was
// decoded or only the part that holds their crops.
TEST(FacePreview, ThePartDecodedForSomeFacesGivesEachOfThemItsWholePicturePreview) {
  ScratchDir dir;
  const fs::path photo = dir / "photo.jpg";
  sorvi::testing::make_picture(photo, {"-seed", "5", "-size", "100x75", "plasma:fractal",
                                       "-resize", "800x600!", "-quality", "90"});
  using Box = std::array<float, 4>;
  const Box top_left{10, 12, 40, 50};
  const Box bottom_right{700.5f, 520, 90, 70};
  const Box middle{380, 250, 33.3f, 41};
  const Box too_small{300, 300, 0.5f, 10};
  const Box not_a_number{std::numeric_limits<float>::quiet_NaN(), 10, 10, 10};
  const struct {
    const char* name;
    std::vector<Box> boxes;
    media::PixelRect part;  // the part decoded
  } cases[] = {
      {"one face", {middle}, {371, 245, 52, 52}},
      {"far apart", {top_left, bottom_right}, {0, 6, 800, 594}},
      {"near the top", {top_left, middle}, {0, 6, 423, 291}},
      {"a box without a crop takes no part", {too_small, middle, not_a_number}, {371, 245, 52, 52}},
      {"no box with a crop", {too_small, not_a_number}, {0, 0, 1, 1}},
  };
  const Result<media::Picture> whole = decode_for_face_preview(photo);
  ASSERT_TRUE(whole) << whole.error().full_text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<media::PictureArea> part = decode_for_face_previews(photo, c.boxes);
    ASSERT_TRUE(part) << part.error().full_text();
    EXPECT_EQ(part->width, 800u);
    EXPECT_EQ(part->height, 600u);
    EXPECT_EQ(std::tie(part->area.x, part->area.y, part->area.width, part->area.height),
              std::tie(c.part.x, c.part.y, c.part.width, c.part.height));
    for (const Box& box : c.boxes) {
      Result<PreviewSquare> square = face_preview_square(box, 800, 600);
      if (!square) continue;
      Result<std::string> from_part = face_preview_jpeg(*part, *square);
      Result<std::string> from_whole = face_preview_jpeg(*whole, *square);
      ASSERT_TRUE(from_part && from_whole);
      EXPECT_TRUE(*from_part == *from_whole);
    }
  }

  Result<media::PictureArea> undecodable =
      decode_for_face_previews(dir / "missing.jpg", std::vector<Box>{middle});
  ASSERT_FALSE(undecodable);
  EXPECT_EQ(undecodable.error().plain_text(), "No such file or directory (os error 2)");
  sorvi::testing::write_file(dir / "not-a-picture.jpg", "hello");
  undecodable = decode_for_face_previews(dir / "not-a-picture.jpg", std::vector<Box>{middle});
  ASSERT_FALSE(undecodable);
  EXPECT_EQ(undecodable.error().plain_text(), "open image for face preview");
}

TEST(FacePreview, FailuresNameTheirStep) {
  ScratchDir dir;
  sorvi::testing::write_file(dir / "not-a-picture.jpg", "hello");
  Status undecodable = write_face_preview(dir / "not-a-picture.jpg", {0, 0, 10, 10}, dir / "1.jpg");
  ASSERT_FALSE(undecodable);
  EXPECT_EQ(undecodable.error().plain_text(), "open image for face preview");

  Status missing = write_face_preview(dir / "missing.jpg", {0, 0, 10, 10}, dir / "1.jpg");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().plain_text(), "No such file or directory (os error 2)");

  const media::Picture picture = painted(20, 20, 3, {0, 0, 0}, {}, {0, 0, 0});
  sorvi::testing::write_file(dir / "blocker", "a file where a folder should be");
  const fs::path out = dir / "blocker" / "1.jpg";
  Status unwritable = write_face_preview(picture, {0, 0, 10, 10}, out);
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().plain_text(), "write " + out.string());
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace sorvi::ai
