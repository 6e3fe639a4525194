#include "core/media/picture_decoder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "core/media/bmp_decoder.h"
#include "core/media/fit_size.h"
#include "core/media/memory_budget.h"
#include "core/media/picture_source.h"
#include "core/media/vips_handles.h"
#include "core/system/file_bytes.h"

namespace sorvi::media {
namespace {

enum class Orientation { kApply, kAsStored };

AppError open_failure(AppError cause) { return error_with_context("open image", std::move(cause)); }
AppError decode_failure(AppError cause) {
  return error_with_context("decode image", std::move(cause));
}

// The loader libvips picks for the content, by its class name; empty when none would.
std::string loader_of(VipsSource* source) {
  const char* loader = vips_foreign_find_load_source(source);
  // Sniffing may leave a message behind when nothing matches; the header load that
  // follows reports the failure properly.
  if (!loader) vips_error_clear();
  return loader ? loader : "";
}

// How one picture is decoded, decided from its header before any pixel is.
struct DecodePlan {
  int jpeg_shrink = 1;      // shrink-on-load by libjpeg
  int pipeline_shrink = 1;  // block averaging while the rows stream through
  std::size_t held_bytes = 0;  // what decoding holds at most: reserved from the pixel budget
};

// Loaders that hand over rows as they decode them; the others (WebP, GIF, HEIF) decode
// the whole picture into memory of their own first.
bool streams_rows(std::string_view loader) {
  return loader.starts_with("VipsForeignLoadJpeg") || loader.starts_with("VipsForeignLoadPng") ||
         loader.starts_with("VipsForeignLoadTiff");
}

// What the header tells about a picture before any pixel is decoded.
struct PictureFacts {
  std::string loader;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bands = 0;
  // A progressive JPEG: libjpeg keeps every DCT coefficient of the picture until its
  // last scan, 2 bytes each, whatever the shrink.
  bool multiscan = false;
  // The share of the picture's area each colour component of a JPEG covers, from its
  // chroma subsampling (1 when not known).
  double chroma_share = 1.0;
};

PictureFacts facts_of(VipsImage* header, std::string loader) {
  PictureFacts facts;
  facts.loader = std::move(loader);
  facts.width = static_cast<std::uint32_t>(header->Xsize);
  facts.height = static_cast<std::uint32_t>(header->Ysize);
  facts.bands = header->Bands;
  int multiscan = 0;
  if (vips_image_get_typeof(header, "jpeg-multiscan") &&
      vips_image_get_int(header, "jpeg-multiscan", &multiscan) == 0) {
    facts.multiscan = multiscan != 0;
  }
  const char* subsampling = nullptr;
  if (vips_image_get_typeof(header, "jpeg-chroma-subsample") &&
      vips_image_get_string(header, "jpeg-chroma-subsample", &subsampling) == 0) {
    const std::string_view text = subsampling;
    if (text == "4:2:0") facts.chroma_share = 0.25;
    if (text == "4:2:2") facts.chroma_share = 0.5;
  }
  return facts;
}

// What a loader holds beside the pixels it hands over, whatever part of them is kept.
std::uint64_t loader_bytes(const PictureFacts& facts) {
  const std::uint64_t pixels = std::uint64_t{facts.width} * facts.height;
  const bool jpeg = facts.loader.starts_with("VipsForeignLoadJpeg");
  if (!streams_rows(facts.loader)) return pixels * 4;
  if (jpeg && facts.multiscan) {
    const double components = 1.0 + std::max(0, facts.bands - 1) * facts.chroma_share;
    return static_cast<std::uint64_t>(2.0 * static_cast<double>(pixels) * components);
  }
  if (!jpeg) {
    // The PNG and TIFF loaders keep a few hundred full rows in flight (measured: about
    // 25 MB for rows 14000 pixels wide).
    return std::uint64_t{std::min<std::uint32_t>(facts.height, 512)} * facts.width * 4;
  }
  return 0;
}

// What decoding holds when it keeps `kept_pixels`: those pixels, their turned copy when
// the picture must be turned upright, and what the loader holds meanwhile.
std::size_t held_bytes(const PictureFacts& facts, std::uint64_t kept_pixels, bool upright) {
  return kept_pixels * 3 * (upright ? 1 : 2) + loader_bytes(facts);
}

DecodePlan plan_decode(const PictureFacts& facts, std::uint32_t cover_size, bool upright) {
  DecodePlan plan;
  // Other formats are reduced by the very factor a JPEG of the same size is shrunk by on
  // load, so that the same pixels reach the thumbnail and the blur score at the same
  // size from any file: averaged down by a larger whole factor, a PNG came out crisper
  // than its JPEG and scored up to twice as sharp.
  const int factor = jpeg_shrink_for(facts.width, facts.height, cover_size);
  if (facts.loader.starts_with("VipsForeignLoadJpeg")) {
    plan.jpeg_shrink = factor;
  } else {
    plan.pipeline_shrink = factor;
  }
  const auto shrink = static_cast<std::uint32_t>(plan.jpeg_shrink * plan.pipeline_shrink);
  const std::uint64_t kept =
      std::uint64_t{(facts.width + shrink - 1) / shrink} * ((facts.height + shrink - 1) / shrink);
  plan.held_bytes = held_bytes(facts, kept, upright);
  return plan;
}

// The rectangle of the picture as stored whose pixels, turned by the EXIF orientation
// `turn`, make up `area` of the upright picture. `stored_width` x `stored_height` is the
// stored size.
PixelRect stored_area(PixelRect area, int turn, std::uint32_t stored_width,
                      std::uint32_t stored_height) {
  // Counted from the far edge along a mirrored axis.
  const std::uint32_t from_right_x = stored_width - area.x - area.width;
  const std::uint32_t from_bottom_y = stored_height - area.y - area.height;
  // Sideways orientations swap the axes: the area's x runs along stored rows.
  const std::uint32_t from_right_y = stored_width - area.y - area.height;
  const std::uint32_t from_bottom_x = stored_height - area.x - area.width;
  switch (turn) {
    case 2: return {from_right_x, area.y, area.width, area.height};
    case 3: return {from_right_x, from_bottom_y, area.width, area.height};
    case 4: return {area.x, from_bottom_y, area.width, area.height};
    case 5: return {area.y, area.x, area.height, area.width};
    case 6: return {area.y, from_bottom_x, area.height, area.width};
    case 7: return {from_right_y, from_bottom_x, area.height, area.width};
    case 8: return {from_right_y, area.x, area.height, area.width};
    default: return area;
  }
}

// Turns any layout into 8-bit grey or 8-bit sRGB without alpha.
Result<VipsImagePtr> to_eight_bit(VipsImagePtr image) {
  if (vips_image_hasalpha(image.get())) {
    const int colour_bands = image->Bands - 1;
    auto opaque = vips_step([&](VipsImage** out) {
      return vips_extract_band(image.get(), out, 0, "n", colour_bands, nullptr);
    });
    if (!opaque) return opaque;
    image = std::move(*opaque);
  }
  const VipsInterpretation seen = vips_image_guess_interpretation(image.get());
  const bool grey =
      image->Bands < 3 || seen == VIPS_INTERPRETATION_B_W || seen == VIPS_INTERPRETATION_GREY16;
  const VipsInterpretation wanted = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  if (seen != wanted && vips_colourspace_issupported(image.get())) {
    auto converted = vips_step(
        [&](VipsImage** out) { return vips_colourspace(image.get(), out, wanted, nullptr); });
    if (!converted) return converted;
    image = std::move(*converted);
  }
  const int bands = grey ? 1 : 3;
  if (image->Bands != bands) {
    auto picked = vips_step([&](VipsImage** out) {
      return vips_extract_band(image.get(), out, 0, "n", bands, nullptr);
    });
    if (!picked) return picked;
    image = std::move(*picked);
  }
  if (image->BandFmt != VIPS_FORMAT_UCHAR) {
    auto cast = vips_step(
        [&](VipsImage** out) { return vips_cast(image.get(), out, VIPS_FORMAT_UCHAR, nullptr); });
    if (!cast) return cast;
    image = std::move(*cast);
  }
  return image;
}

// Runs the pipeline and writes its pixels straight into the picture's own samples.
Result<std::vector<std::uint8_t>> render(VipsImage* image) {
  // A few rows at a time, pulled on this thread: the pipeline then holds only what
  // those rows need, where a sink would ask for large strips to share among threads.
  constexpr int kRowsAtATime = 16;
  const auto width = static_cast<std::size_t>(image->Xsize);
  const auto row_bytes = width * static_cast<std::size_t>(image->Bands);
  std::vector<std::uint8_t> samples(row_bytes * static_cast<std::size_t>(image->Ysize));
  std::unique_ptr<VipsRegion, GObjectUnref> region(vips_region_new(image));
  if (!region) return std::unexpected(vips_failure());
  for (int top = 0; top < image->Ysize; top += kRowsAtATime) {
    VipsRect rows{0, top, image->Xsize, std::min(kRowsAtATime, image->Ysize - top)};
    if (vips_region_prepare(region.get(), &rows) != 0) return std::unexpected(vips_failure());
    for (int y = rows.top; y < rows.top + rows.height; ++y) {
      const auto* from =
          reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y));
      std::copy_n(from, row_bytes, &samples[static_cast<std::size_t>(y) * row_bytes]);
    }
  }
  return samples;
}

// Applies the EXIF orientation `turn` (2 to 8) to a rendered picture.
Result<std::vector<std::uint8_t>> turned(std::vector<std::uint8_t>& samples, int& width,
                                         int& height, int bands, int turn) {
  VipsImagePtr stored(vips_image_new_from_memory(samples.data(), samples.size(), width, height,
                                                 bands, VIPS_FORMAT_UCHAR));
  if (!stored) return std::unexpected(vips_failure());
  vips_image_set_int(stored.get(), VIPS_META_ORIENTATION, turn);
  auto upright =
      vips_step([&](VipsImage** out) { return vips_autorot(stored.get(), out, nullptr); });
  if (!upright) return std::unexpected(std::move(upright.error()));
  width = (*upright)->Xsize;
  height = (*upright)->Ysize;
  return render(upright->get());
}

// A picture's header: its facts and how it is turned upright.
struct Header {
  PictureFacts facts;
  int turn = 1;  // the EXIF orientation to apply, 1 when none
  bool upright() const { return turn < 2 || turn > 8; }
  bool sideways() const { return !upright() && turn >= 5; }
  std::uint32_t upright_width() const { return sideways() ? facts.height : facts.width; }
  std::uint32_t upright_height() const { return sideways() ? facts.width : facts.height; }
};

Result<Header> read_header(VipsSource* source, Orientation orientation) {
  auto header = load_picture_header(source);
  if (!header) return std::unexpected(open_failure(std::move(header.error())));
  Header read{.facts = facts_of(header->get(), loader_of(source))};
  if (std::uint64_t{read.facts.width} * read.facts.height > kMaxDecodedPixels) {
    return std::unexpected(decode_failure(
        AppError::format("picture of {}x{} pixels is larger than the limit of {} pixels",
                         read.facts.width, read.facts.height, kMaxDecodedPixels)));
  }
  if (orientation == Orientation::kApply) read.turn = vips_image_get_orientation(header->get());
  return read;
}

// Renders `pixels` (reserved as `held`), turns them upright by `turn` when needed, and
// makes them a picture standing for one of width x height.
Result<Picture> finish(VipsImagePtr pixels, MemoryBudget::Reservation held, int turn,
                       std::uint32_t width, std::uint32_t height) {
  int pixel_width = pixels->Xsize;
  int pixel_height = pixels->Ysize;
  const int bands = pixels->Bands;
  auto samples = render(pixels.get());
  pixels.reset();
  if (!samples) return std::unexpected(decode_failure(std::move(samples.error())));
  if (turn >= 2 && turn <= 8) {
    auto upright_samples = turned(*samples, pixel_width, pixel_height, bands, turn);
    if (!upright_samples) {
      return std::unexpected(decode_failure(std::move(upright_samples.error())));
    }
    *samples = std::move(*upright_samples);
  }
  Result<Picture> picture = Picture::from_samples(
      static_cast<std::uint32_t>(pixel_width), static_cast<std::uint32_t>(pixel_height), bands,
      std::move(*samples), width, height);
  if (picture) picture->hold(std::move(held));
  return picture;
}

// The loaded picture as 8-bit grey or sRGB, its rows streaming top to bottom. A file
// the loader finds cut short or damaged fails when its pixels are rendered: left to
// itself the loader would fill what it cannot read with grey and pass the picture as
// whole, and its thumbnail, blur and highlight scores would then be those of the grey.
Result<VipsImagePtr> load_eight_bit(VipsSource* source, int jpeg_shrink) {
  VipsImagePtr loaded(
      jpeg_shrink > 1
          ? vips_image_new_from_source(source, "", "shrink", jpeg_shrink, "access",
                                       VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_ERROR,
                                       nullptr)
          : vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                       VIPS_FAIL_ON_ERROR, nullptr));
  if (!loaded) return std::unexpected(open_failure(vips_failure()));
  auto pixels = to_eight_bit(std::move(loaded));
  if (!pixels) return std::unexpected(decode_failure(std::move(pixels.error())));
  return pixels;
}

Result<Picture> decode(VipsSource* source, std::uint32_t cover_size, Orientation orientation) {
  Result<Header> header = read_header(source, orientation);
  if (!header) return std::unexpected(std::move(header.error()));
  const PictureFacts& facts = header->facts;
  const bool upright = header->upright();
  const DecodePlan plan = plan_decode(facts, cover_size, upright);
  // Every picture streams top to bottom through the loader; one that must be turned is
  // turned after it was reduced, so the full-size picture is never held.
  auto pixels = load_eight_bit(source, plan.jpeg_shrink);
  if (!pixels) return std::unexpected(std::move(pixels.error()));
  if (plan.pipeline_shrink > 1) {
    // Across first: each row is narrowed as it arrives, so the rows gathered for the
    // averaging down are narrow ones (vips_shrink gathers whole rows first).
    for (auto shrink : {vips_shrinkh, vips_shrinkv}) {
      auto shrunk = vips_step([&](VipsImage** out) {
        // Sides rounded up, as libjpeg rounds them.
        return shrink(pixels->get(), out, plan.pipeline_shrink, "ceil", TRUE, nullptr);
      });
      if (!shrunk) return std::unexpected(decode_failure(std::move(shrunk.error())));
      *pixels = std::move(*shrunk);
    }
  }
  MemoryBudget::Reservation held = pixel_budget().reserve(plan.held_bytes);
  return finish(std::move(*pixels), std::move(held), header->turn, header->upright_width(),
                header->upright_height());
}

bool inside(PixelRect area, std::uint32_t width, std::uint32_t height) {
  return area.width > 0 && area.height > 0 && std::uint64_t{area.x} + area.width <= width &&
         std::uint64_t{area.y} + area.height <= height;
}

Result<PictureArea> decode_area(VipsSource* source, const AreaChoice& choose_area) {
  Result<Header> header = read_header(source, Orientation::kApply);
  if (!header) return std::unexpected(std::move(header.error()));
  const std::uint32_t width = header->upright_width();
  const std::uint32_t height = header->upright_height();
  const PixelRect area = choose_area(width, height);
  if (!inside(area, width, height)) panic("an area outside the picture");
  const PixelRect stored =
      stored_area(area, header->turn, header->facts.width, header->facts.height);
  auto pixels = load_eight_bit(source, 1);
  if (!pixels) return std::unexpected(std::move(pixels.error()));
  // Cut before a row is rendered: the loader then stops after the area's last row.
  auto cut = vips_step([&](VipsImage** out) {
    return vips_extract_area(pixels->get(), out, static_cast<int>(stored.x),
                             static_cast<int>(stored.y), static_cast<int>(stored.width),
                             static_cast<int>(stored.height), nullptr);
  });
  if (!cut) return std::unexpected(decode_failure(std::move(cut.error())));
  pixels->reset();
  MemoryBudget::Reservation held = pixel_budget().reserve(held_bytes(
      header->facts, std::uint64_t{area.width} * area.height, header->upright()));
  Result<Picture> picture =
      finish(std::move(*cut), std::move(held), header->turn, area.width, area.height);
  if (!picture) return std::unexpected(std::move(picture.error()));
  return PictureArea{.pixels = std::move(*picture), .area = area, .width = width, .height = height};
}

// `area` of a picture decoded whole, copied out.
Result<PictureArea> cut_area(const Picture& whole, const AreaChoice& choose_area) {
  const PixelRect area = choose_area(whole.width(), whole.height());
  if (!inside(area, whole.width(), whole.height())) panic("an area outside the picture");
  const auto bands = static_cast<std::size_t>(whole.bands());
  std::vector<std::uint8_t> samples;
  samples.reserve(std::size_t{area.width} * area.height * bands);
  for (std::uint32_t y = area.y; y < area.y + area.height; ++y) {
    const auto row = whole.row(y).subspan(area.x * bands, area.width * bands);
    samples.insert(samples.end(), row.begin(), row.end());
  }
  Result<Picture> picture =
      Picture::from_samples(area.width, area.height, whole.bands(), std::move(samples));
  if (!picture) return std::unexpected(std::move(picture.error()));
  return PictureArea{
      .pixels = std::move(*picture), .area = area, .width = whole.width(), .height = whole.height()};
}

Result<Picture> decode_file(const std::filesystem::path& path, std::uint32_t cover_size,
                            Orientation orientation) {
  auto first = system::read_file_prefix(path, 2);
  if (!first) return std::unexpected(std::move(first.error()));
  if (looks_like_bmp(*first)) return decode_bmp_file(path);
  auto source = picture_source_from_file(path);
  if (!source) return std::unexpected(std::move(source.error()));
  return decode(source->get(), cover_size, orientation);
}

}  // namespace

Result<Picture> decode_oriented_image(const std::filesystem::path& path, std::uint32_t cover_size) {
  return decode_file(path, cover_size, Orientation::kApply);
}

Result<PictureArea> decode_oriented_area(const std::filesystem::path& path,
                                         const AreaChoice& choose_area) {
  auto first = system::read_file_prefix(path, 2);
  if (!first) return std::unexpected(std::move(first.error()));
  if (looks_like_bmp(*first)) {
    // The BMP decoder reads the whole picture anyway (BMPs are stored bottom up).
    Result<Picture> whole = decode_bmp_file(path);
    if (!whole) return std::unexpected(std::move(whole.error()));
    return cut_area(*whole, choose_area);
  }
  auto source = picture_source_from_file(path);
  if (!source) return std::unexpected(std::move(source.error()));
  return decode_area(source->get(), choose_area);
}

Result<Picture> decode_oriented_image_bytes(std::string_view bytes, std::uint32_t cover_size) {
  if (looks_like_bmp(bytes)) return decode_bmp_bytes(bytes);
  Result<VipsSourcePtr> source = picture_source_from_memory(bytes);
  if (!source) return std::unexpected(open_failure(std::move(source.error())));
  return decode(source->get(), cover_size, Orientation::kApply);
}

Result<Picture> decode_image_as_stored(const std::filesystem::path& path,
                                       std::uint32_t cover_size) {
  return decode_file(path, cover_size, Orientation::kAsStored);
}

}  // namespace sorvi::media
