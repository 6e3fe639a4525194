#include "core/media/picture_decoder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/media/blur_score.h"
#include "core/media/derivative_cache.h"
#include "core/media/image_info.h"
#include "core/media/media_fixtures.h"
#include "core/media/memory_budget.h"

namespace sorvi::media {
namespace {

using namespace testing;

struct Rgb {
  int r, g, b;
};

// The colour at (x, y) of a decoded picture (grey repeated for one band).
Rgb colour_at(const Picture& picture, std::uint32_t x, std::uint32_t y) {
  const auto row = picture.row(y);
  const int bands = picture.bands();
  const std::size_t at = std::size_t{x} * static_cast<std::size_t>(bands);
  if (bands == 1) return {row[at], row[at], row[at]};
  return {row[at], row[at + 1], row[at + 2]};
}

bool is_red(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool is_grey(Rgb c) {
  return std::abs(c.r - 128) < 20 && std::abs(c.g - 128) < 20 && std::abs(c.b - 128) < 20;
}

TEST(PictureDecoder, TurnsSidewaysPhotosUpright) {
  ScratchDir dir;
  // Stored 4000 x 3000 with a red block in its top-left corner; orientation 6 means
  // "turn 90° clockwise to view", which brings the block to the top-right.
  const auto photo = dir / "sideways.jpg";
  make_picture(photo, {"-size", "4000x3000", "xc:rgb(128,128,128)", "-fill", "red", "-draw",
                       "rectangle 0,0 599,449"});
  run_ok({kExiftool, "-q", "-overwrite_original", "-Orientation#=6", photo.string()});

  const auto picture = decode_oriented_image(photo);
  ASSERT_TRUE(picture) << picture.error().full_text();
  EXPECT_EQ(picture->width(), 3000u);
  EXPECT_EQ(picture->height(), 4000u);
  // Shrunk on load by 4: the reduced pixels still cover a 384 x 512 thumbnail.
  EXPECT_EQ(picture->pixel_width(), 750u);
  EXPECT_EQ(picture->pixel_height(), 1000u);
  EXPECT_TRUE(is_red(colour_at(*picture, picture->pixel_width() - 5, 5)));
  EXPECT_TRUE(is_grey(colour_at(*picture, 5, 5)));

  const auto thumbnail = derivative_from_image(*picture, photo, dir / "thumbs", 512);
  ASSERT_TRUE(thumbnail) << thumbnail.error().full_text();
  const auto small = decode_image_as_stored(*thumbnail);
  ASSERT_TRUE(small) << small.error().full_text();
  EXPECT_EQ(small->width(), 384u);
  EXPECT_EQ(small->height(), 512u);
  EXPECT_TRUE(is_red(colour_at(*small, 380, 3)));
  EXPECT_TRUE(is_grey(colour_at(*small, 3, 3)));
  EXPECT_TRUE(is_grey(colour_at(*small, 380, 508)));
  EXPECT_TRUE(is_grey(colour_at(*small, 3, 508)));
  EXPECT_EQ(read_exif(*thumbnail), ExifInfo{});  // derivatives carry no EXIF

  // The header read keeps the stored size and still sees the EXIF.
  const auto info = read_image_info(photo);
  ASSERT_TRUE(info) << info.error().full_text();
  EXPECT_EQ(info->width, 4000u);
  EXPECT_EQ(info->height, 3000u);
}

TEST(PictureDecoder, ReadsTheFormatsOfAPhotoLibrary) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> convert;
    std::uint32_t width, height;
    int bands;
  };
  const Case cases[] = {
      {"png_in_disguise.jpg", {"-size", "300x200", "xc:orange"}, 300, 200, 3},
      {"grey.png",
       {"-size", "120x80", "gradient:", "-colorspace", "Gray", "-depth", "8"},
       120,
       80,
       1},
      {"deep_alpha.png", {"-size", "64x48", "xc:rgba(10,200,30,0.5)", "-depth", "16"}, 64, 48, 3},
      {"cmyk.jpg", {"-size", "64x48", "xc:blue", "-colorspace", "CMYK"}, 64, 48, 3},
      {"animated.gif", {"-size", "40x30", "xc:red", "xc:blue"}, 40, 30, 3},
      {"still.webp", {"-size", "90x60", "xc:purple"}, 90, 60, 3},
      {"scan.tiff", {"-size", "90x60", "xc:teal"}, 90, 60, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = std::string_view(c.name) == "png_in_disguise.jpg"
                                   ? "png:" + (dir / c.name).string()
                                   : (dir / c.name).string();
    std::vector<std::string> args = c.convert;
    args.insert(args.begin(), kConvert);
    args.push_back(target);
    run_ok(args);
    const auto picture = decode_oriented_image(dir / c.name);
    ASSERT_TRUE(picture) << picture.error().full_text();
    EXPECT_EQ(picture->width(), c.width);
    EXPECT_EQ(picture->height(), c.height);
    EXPECT_EQ(picture->pixel_width(), c.width);
    EXPECT_EQ(picture->bands(), c.bands);
  }
  EXPECT_EQ(read_file(dir / "png_in_disguise.jpg").substr(1, 3), "PNG");
}

TEST(PictureDecoder, ReadsHeicAndAvifPhotos) {
  ScratchDir dir;
  make_picture(dir / "source.jpg", {"-size", "640x480", "gradient:red-blue"});
  run_ok(
      {kHeifEnc, "-q", "60", (dir / "source.jpg").string(), "-o", (dir / "phone.heic").string()});
  run_ok({kHeifEnc, "-A", "-q", "60", (dir / "source.jpg").string(), "-o",
          (dir / "web.avif").string()});
  for (const char* name : {"phone.heic", "web.avif"}) {
    SCOPED_TRACE(name);
    const auto picture = decode_oriented_image(dir / name);
    ASSERT_TRUE(picture) << picture.error().full_text();
    EXPECT_EQ(picture->width(), 640u);
    EXPECT_EQ(picture->height(), 480u);
    const auto thumbnail = get_or_create_derivative(dir / name, dir / "thumbs", 512);
    ASSERT_TRUE(thumbnail) << thumbnail.error().full_text();
    const auto small = decode_image_as_stored(*thumbnail);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 512u);
    EXPECT_EQ(small->height(), 384u);
  }
}

TEST(PictureDecoder, RefusesWhatItMustNotDecode) {
  ScratchDir dir;
  write_file(dir / "notes.jpg", "these are my notes, not a photo\n");
  write_file(
      dir / "drawing.jpg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)");
  write_file(dir / "portable.jpg", "P6\n4 4\n255\n" + std::string(48, '\x7f'));
  // A real JPEG whose header claims 30000 x 30000 pixels (900 megapixels).
  make_picture(dir / "small.jpg", {"-size", "16x16", "xc:white"});
  std::string bomb = read_file(dir / "small.jpg");
  const std::size_t sof = bomb.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  bomb.replace(sof + 5, 4, "\x75\x30\x75\x30");
  write_file(dir / "bomb.jpg", bomb);

  struct Case {
    const char* name;
    std::string outer;  // plain text of the error
    std::string cause;  // part of its full text
  };
  const Case cases[] = {
      {"notes.jpg", "open image", "not in a known format"},
      {"drawing.jpg", "open image", "svgload_source: operation is blocked"},
      {"portable.jpg", "open image", "ppmload_source: operation is blocked"},
      {"bomb.jpg", "decode image", "30000x30000 pixels is larger than the limit"},
      {"missing.jpg", "No such file or directory (os error 2)", "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picture = decode_oriented_image(dir / c.name);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().plain_text(), c.outer);
    EXPECT_NE(picture.error().full_text().find(c.cause), std::string::npos)
        << picture.error().full_text();
  }
  const auto info = read_image_info(dir / "notes.jpg");
  ASSERT_FALSE(info);
  EXPECT_NE(info.error().plain_text().find("not in a known format"), std::string::npos);
}

// Regression: a JPEG cut to a tenth of its bytes decoded as a mostly grey picture, and
// its thumbnail, blur and highlight scores were those of the grey.
TEST(PictureDecoder, APictureCutShortOrDamagedDoesNotDecode) {
  ScratchDir dir;
  make_picture(dir / "whole.jpg", {"-seed", "4", "-size", "600x400", "plasma:"});
  make_picture(dir / "whole.png", {"-seed", "4", "-size", "300x200", "plasma:"});
  run_ok({kConvert, (dir / "whole.png").string(), "BMP3:" + (dir / "whole.bmp").string()});
  const auto cut = [&](const char* from, const char* to, double share) {
    const std::string bytes = read_file(dir / from);
    write_file(dir / to, bytes.substr(0, static_cast<std::size_t>(bytes.size() * share)));
  };
  cut("whole.jpg", "tenth.jpg", 0.1);
  cut("whole.jpg", "most.jpg", 0.9);
  cut("whole.png", "half.png", 0.5);
  cut("whole.bmp", "half.bmp", 0.5);
  std::string damaged = read_file(dir / "whole.png");
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] ^= 0x5a;
  write_file(dir / "damaged.png", damaged);

  for (const char* whole : {"whole.jpg", "whole.png", "whole.bmp"}) {
    SCOPED_TRACE(whole);
    EXPECT_TRUE(decode_oriented_image(dir / whole));
  }
  for (const char* name : {"tenth.jpg", "most.jpg", "half.png", "half.bmp", "damaged.png"}) {
    SCOPED_TRACE(name);
    const Result<Picture> picture = decode_oriented_image(dir / name);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().plain_text(), "decode image") << picture.error().full_text();
    EXPECT_FALSE(decode_oriented_image_bytes(read_file(dir / name)));
  }
}

// Regression: BMP pictures decoded through nothing, since libvips reads them only with
// ImageMagick, which is blocked.
TEST(PictureDecoder, ReadsBmpPicturesWithTheirOwnDecoder) {
  ScratchDir dir;
  make_picture(dir / "same.png", {"-size", "97x61", "gradient:orange-navy", "-depth", "8"});
  run_ok({kConvert, (dir / "same.png").string(), "BMP3:" + (dir / "plain.bmp").string()});
  run_ok({kConvert, (dir / "same.png").string(), "-alpha", "on",
          "BMP:" + (dir / "alpha.bmp").string()});
  const Result<Picture> expected = decode_oriented_image(dir / "same.png");
  ASSERT_TRUE(expected) << expected.error().full_text();
  for (const char* name : {"plain.bmp", "alpha.bmp"}) {
    SCOPED_TRACE(name);
    const Result<Picture> picture = decode_oriented_image(dir / name);
    ASSERT_TRUE(picture) << picture.error().full_text();
    EXPECT_EQ(picture->width(), 97u);
    EXPECT_EQ(picture->height(), 61u);
    EXPECT_TRUE(std::ranges::equal(picture->samples(), expected->samples()));
    const Result<Picture> from_bytes = decode_oriented_image_bytes(read_file(dir / name));
    ASSERT_TRUE(from_bytes) << from_bytes.error().full_text();
    EXPECT_TRUE(std::ranges::equal(from_bytes->samples(), expected->samples()));
    const auto info = read_image_info(dir / name);
    ASSERT_TRUE(info) << info.error().full_text();
    EXPECT_EQ(info->width, 97u);
    EXPECT_EQ(info->height, 61u);
    EXPECT_TRUE(get_or_create_derivative(dir / name, dir / "thumbs", 512));
  }

  // The same limits as every other format, checked on the header before decoding.
  std::string huge = read_file(dir / "plain.bmp");
  huge.replace(18, 8, std::string("\x20\x4e\x00\x00\x20\x4e\x00\x00", 8));  // 20000 x 20000
  write_file(dir / "huge.bmp", huge);
  write_file(dir / "broken.bmp", "BMW, not a bitmap at all");
  std::string packed = read_file(dir / "plain.bmp");
  packed[30] = 99;  // a compression no BMP knows
  write_file(dir / "packed.bmp", packed);
  struct Case {
    const char* name;
    std::string outer;
    std::string cause;
  };
  const Case refused[] = {
      {"huge.bmp", "decode image", "20000x20000 pixels is larger than the limit"},
      {"broken.bmp", "open image", "broken BMP header"},
      {"packed.bmp", "decode image", ""},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const Result<Picture> picture = decode_oriented_image(dir / c.name);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().plain_text(), c.outer);
    EXPECT_NE(picture.error().full_text().find(c.cause), std::string::npos)
        << picture.error().full_text();
  }
}

// The pixels of `area` in a picture decoded whole, row after row.
std::vector<std::uint8_t> pixels_of(const Picture& whole, PixelRect area) {
  const auto bands = static_cast<std::size_t>(whole.bands());
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = area.y; y < area.y + area.height; ++y) {
    const auto row = whole.row(y).subspan(area.x * bands, area.width * bands);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  return pixels;
}

// A part decoded alone is that part of the whole picture, pixel for pixel, however the
// picture is turned and wherever the part lies.
TEST(PictureDecoder, APartDecodedAloneIsThatPartOfTheWholePicture) {
  ScratchDir dir;
  // No two pixels alike, so a part taken from the wrong place or turned the wrong way
  // cannot match.
  make_picture(dir / "plain.jpg", {"-seed", "3", "-size", "90x60", "plasma:fractal", "-resize",
                                   "360x240!", "-quality", "92"});
  std::vector<std::string> names;
  for (int turn = 1; turn <= 8; ++turn) {
    names.push_back(fmt::format("turned_{}.jpg", turn));
    std::filesystem::copy_file(dir / "plain.jpg", dir / names.back());
    run_ok({kExiftool, "-q", "-overwrite_original", fmt::format("-Orientation#={}", turn),
            (dir / names.back()).string()});
  }
  run_ok({kConvert, (dir / "plain.jpg").string(), "-interlace", "JPEG",
          (dir / "progressive.jpg").string()});
  run_ok({kConvert, (dir / "plain.jpg").string(), (dir / "lossless.png").string()});
  run_ok({kConvert, (dir / "plain.jpg").string(), "BMP3:" + (dir / "plain.bmp").string()});
  names.insert(names.end(), {"progressive.jpg", "lossless.png", "plain.bmp"});

  // Parts given as shares of the upright picture's sides, for any turn.
  struct Part {
    const char* name;
    double x, y, width, height;
  };
  const Part parts[] = {{"top left", 0, 0, 0.25, 0.2},
                        {"middle", 0.3, 0.4, 0.35, 0.3},
                        {"bottom right edge", 0.9, 0.85, 0.1, 0.15},
                        {"whole", 0, 0, 1, 1},
                        {"one pixel", 0.5, 0.5, 0, 0}};
  for (const std::string& name : names) {
    const Result<Picture> whole =
        decode_oriented_image(dir / name, std::numeric_limits<std::uint32_t>::max());
    ASSERT_TRUE(whole) << whole.error().full_text();
    for (const Part& part : parts) {
      SCOPED_TRACE(name + ", " + part.name);
      const auto choose = [&](std::uint32_t width, std::uint32_t height) {
        const auto at = [](double share, std::uint32_t side) {
          return static_cast<std::uint32_t>(share * side);
        };
        return PixelRect{at(part.x, width), at(part.y, height),
                         std::max(1u, at(part.width, width)), std::max(1u, at(part.height, height))};
      };
      const Result<PictureArea> decoded = decode_oriented_area(dir / name, choose);
      ASSERT_TRUE(decoded) << decoded.error().full_text();
      EXPECT_EQ(decoded->width, whole->width());
      EXPECT_EQ(decoded->height, whole->height());
      const PixelRect area = choose(whole->width(), whole->height());
      EXPECT_EQ(decoded->area.x, area.x);
      EXPECT_EQ(decoded->area.y, area.y);
      ASSERT_EQ(decoded->pixels.pixel_width(), area.width);
      ASSERT_EQ(decoded->pixels.pixel_height(), area.height);
      EXPECT_TRUE(std::ranges::equal(decoded->pixels.samples(), pixels_of(*whole, area)));
    }
  }

  // What cannot be decoded fails as a whole decode does.
  write_file(dir / "broken.jpg", "not a picture");
  const auto anywhere = [](std::uint32_t, std::uint32_t) { return PixelRect{0, 0, 1, 1}; };
  const Result<PictureArea> broken = decode_oriented_area(dir / "broken.jpg", anywhere);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().plain_text(), "open image");
  EXPECT_FALSE(decode_oriented_area(dir / "missing.jpg", anywhere));
}

// Regression: a 14000 x 14000 PNG (a few hundred kilobytes on disk) was decoded whole,
// 588 MB per picture; pictures above the pixel threshold are averaged down as their rows
// stream in.
TEST(PictureDecoder, HugePicturesAreReducedWhileTheyStreamIn) {
  ScratchDir dir;
  run_ok({"/usr/bin/vips", "black", (dir / "wide.v").string(), "9000", "6000", "--bands", "3"});
  run_ok({"/usr/bin/vips", "copy", (dir / "wide.v").string(), (dir / "wide.png").string()});
  run_ok({kExiftool, "-q", "-overwrite_original", "-Orientation#=6", (dir / "wide.png").string()});
  const std::size_t held_before = pixel_budget().peak();
  const Result<Picture> picture = decode_oriented_image(dir / "wide.png", 1920);
  ASSERT_TRUE(picture) << picture.error().full_text();
  // Upright and full size as the file declares it; pixels enough to cover the box asked
  // for, no more.
  EXPECT_EQ(picture->width(), 6000u);
  EXPECT_EQ(picture->height(), 9000u);
  EXPECT_EQ(picture->pixel_width(), 1500u);
  EXPECT_EQ(picture->pixel_height(), 2250u);
  // The reduced picture, its turned copy and the rows in flight: far from the 162 MB of
  // the whole picture.
  EXPECT_LE(pixel_budget().peak(), std::max<std::size_t>(held_before, 9000 * 6000 * 3 / 3));
}

// Regression: PNGs of up to 32 megapixels were decoded whole for the thumbnail, 44 MB for
// a 5120 x 2880 wallpaper, so only two decoded at once on eight cores.
TEST(PictureDecoder, PngsAreReducedForTheThumbnailWhileTheyStreamIn) {
  ScratchDir dir;
  make_picture(dir / "wallpaper.png", {"-size", "2000x1500", "gradient:teal-navy"});
  const std::size_t held_before = pixel_budget().peak();
  const Result<Picture> picture = decode_oriented_image(dir / "wallpaper.png", kThumbnailSize);
  ASSERT_TRUE(picture) << picture.error().full_text();
  EXPECT_EQ(picture->width(), 2000u);
  // Halved, as a JPEG of this size is shrunk on load: a third would still cover 512 x 384,
  // but would reach the thumbnail filtered otherwise than the same picture's JPEG.
  EXPECT_EQ(picture->pixel_width(), 1000u);
  EXPECT_EQ(picture->pixel_height(), 750u);
  // The reduced picture and the rows in flight, less than the whole picture's 9 MB.
  // (The peak is the process's: a case run before may have left it higher already.)
  EXPECT_LE(pixel_budget().peak(), std::max<std::size_t>(held_before, 2000 * 1500 * 3));
}

// Regression: a progressive JPEG keeps every DCT coefficient until its last scan, 3 to 6
// bytes per pixel whatever the shrink, and none of it was reserved: eight large ones
// decoding at once took the process past 600 MB.
TEST(PictureDecoder, AProgressiveJpegReservesItsCoefficients) {
  ScratchDir dir;
  const std::vector<std::string> photo = {"-seed", "4", "-size", "300x200", "plasma:fractal",
                                          "-resize", "3000x2000!", "-sampling-factor", "2x2"};
  std::vector<std::string> progressive = photo;
  progressive.insert(progressive.end(), {"-interlace", "JPEG"});
  make_picture(dir / "progressive.jpg", progressive);
  make_picture(dir / "baseline.jpg", photo);
  // 2 bytes per luma pixel and 2 x 1/4 for the two subsampled colour components.
  constexpr std::size_t kCoefficients = 3000 * 2000 * 3;
  struct Case {
    const char* name;
    bool reserves_coefficients;
  };
  for (const Case c : {Case{"baseline.jpg", false}, Case{"progressive.jpg", true}}) {
    SCOPED_TRACE(c.name);
    const std::size_t held_before = pixel_budget().peak();
    const Result<Picture> picture = decode_oriented_image(dir / c.name, kThumbnailSize);
    ASSERT_TRUE(picture) << picture.error().full_text();
    EXPECT_EQ(picture->pixel_width(), 750u);
    if (c.reserves_coefficients) {
      EXPECT_GE(pixel_budget().peak(), kCoefficients);
    } else {
      // The peak is the process's: a case run before may have left it higher already.
      EXPECT_LE(pixel_budget().peak(), std::max(held_before, kCoefficients / 4));
    }
  }
}

}  // namespace
}  // namespace sorvi::media
