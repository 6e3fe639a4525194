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
// face looked wide and flat; the crop is a square around the box's centre.
TEST(FacePreviewCrop, ASquareAroundTheBoxWithinThePicture) {
  const struct {
    const char* name;
    std::array<float, 4> box;
    std::uint32_t width, height;
    media::PixelRect crop;
  } cases[] = {
      // Side 1.24 x 100 = 124 around the centre (125, 250).
      {"a tall box", {100, 200, 50, 100}, 1000, 1000, {63, 188, 124, 124}},
      {"a wide box", {200, 100, 100, 50}, 1000, 1000, {188, 63, 124, 124}},
      {"at the left edge: moved right", {10, 10, 100, 50}, 1000, 1000, {0, 0, 124, 124}},
      {"past the right edge: moved left", {990, 10, 40, 40}, 1000, 1000, {950, 5, 50, 50}},
      {"wholly outside", {2000, 2000, 10, 10}, 100, 100, {87, 87, 12, 12}},
      {"larger than the picture: its short side", {0, 0, 640, 480}, 640, 480, {80, 0, 480, 480}},
      {"one pixel picture", {0, 0, 1, 1}, 1, 1, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<media::PixelRect> crop = face_preview_crop(c.box, c.width, c.height);
    ASSERT_TRUE(crop) << crop.error().full_text();
    EXPECT_EQ(crop->x, c.crop.x);
    EXPECT_EQ(crop->y, c.crop.y);
    EXPECT_EQ(crop->width, c.crop.width);
    EXPECT_EQ(crop->height, c.crop.height);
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<media::PixelRect> crop = face_preview_crop(c.box, c.width, c.height);
    ASSERT_FALSE(crop);
    EXPECT_EQ(crop.error().full_text(), c.chain);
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
      {"one face", {middle}, {371, 245, 51, 51}},
      {"far apart", {top_left, bottom_right}, {0, 6, 800, 594}},
      {"near the top", {top_left, middle}, {0, 6, 422, 290}},
      {"a box without a crop takes no part", {too_small, middle, not_a_number}, {371, 245, 51, 51}},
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
      Result<media::PixelRect> crop = face_preview_crop(box, 800, 600);
      if (!crop) continue;
      Result<std::string> from_part = face_preview_jpeg(*part, *crop);
      Result<std::string> from_whole = face_preview_jpeg(*whole, *crop);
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
