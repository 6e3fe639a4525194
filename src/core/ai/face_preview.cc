#include "core/ai/face_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "base/context_messages.h"
#include "base/panic.h"
#include "core/media/picture_decoder.h"
#include "core/system/atomic_file.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

constexpr float kMarginShare = 0.12f;
constexpr int kJpegQuality = 75;

// Farther than any picture reaches, in pixels: a box this far out is no face of it, and
// the square's figures stay well within 64-bit integers.
constexpr float kFarOut = 1e9f;

// Where `square`'s part inside the picture lands in the preview: the same share of the
// preview's side as of the square's, so the face stays in the middle.
media::PixelRect placement_in_preview(const PreviewSquare& square) {
  const double scale = static_cast<double>(kFacePreviewSize) / square.side;
  const auto at = [&](std::int64_t offset) {
    return std::clamp<std::int64_t>(std::llround(static_cast<double>(offset) * scale), 0,
                                    kFacePreviewSize - 1);
  };
  const auto end = [&](std::int64_t offset, std::int64_t start) {
    return std::clamp<std::int64_t>(std::llround(static_cast<double>(offset) * scale), start + 1,
                                    kFacePreviewSize);
  };
  const media::PixelRect& in = square.inside;
  const std::int64_t left = at(in.x - square.x);
  const std::int64_t top = at(in.y - square.y);
  const std::int64_t right = end(in.x + in.width - square.x, left);
  const std::int64_t bottom = end(in.y + in.height - square.y, top);
  return {static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
          static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

// A decoder failure named for the preview: its outermost message gains the purpose.
AppError preview_decode_error(AppError error) {
  const std::string& outer = error.plain_text();
  if (outer != "open image" && outer != "decode image") return error;
  std::vector<std::string> chain{outer + " for face preview"};
  for (std::string& cause : error.causes()) chain.push_back(std::move(cause));
  return AppError::from_chain(std::move(chain));
}

}  // namespace

Result<PreviewSquare> face_preview_square(const std::array<float, 4>& box, std::uint32_t width,
                                          std::uint32_t height) {
  if (width == 0 || height == 0) return fail("picture has no pixels");
  const auto [x, y, w, h] = box;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
    return fail(AppError("non-finite bbox").with_context("bbox crop"));
  }
  if (w < 1.0f || h < 1.0f) return fail(AppError("bbox too small").with_context("bbox crop"));

  // A square around the box's centre, as wide as the box's longer side and its margins:
  // a stretched box would make a tall face look wide and flat.
  const float side = std::max(w, h) * (1.0f + 2.0f * kMarginShare);
  const float left = x + w / 2.0f - side / 2.0f;
  const float top = y + h / 2.0f - side / 2.0f;
  if (!std::isfinite(side) || !std::isfinite(left) || !std::isfinite(top) ||
      std::fabs(left) > kFarOut || std::fabs(top) > kFarOut || side > kFarOut) {
    return fail(AppError("bbox outside the picture").with_context("bbox crop"));
  }
  // The whole pixels the square touches, so that even a box of a pixel keeps one.
  PreviewSquare square;
  square.x = static_cast<std::int64_t>(std::floor(left));
  square.y = static_cast<std::int64_t>(std::floor(top));
  square.side = static_cast<std::uint32_t>(
      std::max({std::int64_t{1}, static_cast<std::int64_t>(std::ceil(left + side)) - square.x,
                static_cast<std::int64_t>(std::ceil(top + side)) - square.y}));
  const std::int64_t x0 = std::max<std::int64_t>(square.x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(square.y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(square.x + square.side, width);
  const std::int64_t y1 = std::min<std::int64_t>(square.y + square.side, height);
  if (x1 <= x0 || y1 <= y0) {
    return fail(AppError("bbox outside the picture").with_context("bbox crop"));
  }
  square.inside = {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                   static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
  return square;
}

Result<media::Picture> decode_for_face_preview(const fs::path& image) {
  // A cover size no picture exceeds keeps the decoder from shrinking it: the boxes are
  // in full-size pixels.
  Result<media::Picture> picture =
      media::decode_oriented_image(image, std::numeric_limits<std::uint32_t>::max());
  if (!picture) return fail(preview_decode_error(std::move(picture.error())));
  return picture;
}

Result<media::PictureArea> decode_for_face_previews(const fs::path& image,
                                                    std::span<const std::array<float, 4>> boxes) {
  const auto holding_every_crop = [boxes](std::uint32_t width, std::uint32_t height) {
    std::optional<media::PixelRect> area;
    for (const std::array<float, 4>& box : boxes) {
      const Result<PreviewSquare> square = face_preview_square(box, width, height);
      if (!square) continue;  // that face's own preview says why
      const media::PixelRect* crop = &square->inside;
      if (!area) {
        area = *crop;
        continue;
      }
      const std::uint32_t right = std::max(area->x + area->width, crop->x + crop->width);
      const std::uint32_t bottom = std::max(area->y + area->height, crop->y + crop->height);
      area->x = std::min(area->x, crop->x);
      area->y = std::min(area->y, crop->y);
      area->width = right - area->x;
      area->height = bottom - area->y;
    }
    return area.value_or(media::PixelRect{0, 0, 1, 1});
  };
  Result<media::PictureArea> decoded = media::decode_oriented_area(image, holding_every_crop);
  if (!decoded) return fail(preview_decode_error(std::move(decoded.error())));
  return decoded;
}

Result<std::string> face_preview_jpeg(const media::Picture& upright, const PreviewSquare& square) {
  return media::crop_into_jpeg(upright, square.inside, kFacePreviewSize, kFacePreviewSize,
                               placement_in_preview(square), kJpegQuality);
}

Result<std::string> face_preview_jpeg(const media::PictureArea& decoded,
                                      const PreviewSquare& square) {
  const media::PixelRect& area = decoded.area;
  const media::PixelRect& rect = square.inside;
  if (rect.x < area.x || rect.y < area.y || rect.x + rect.width > area.x + area.width ||
      rect.y + rect.height > area.y + area.height) {
    panic("a face preview outside the part decoded for it");
  }
  return media::crop_into_jpeg(decoded.pixels,
                               {rect.x - area.x, rect.y - area.y, rect.width, rect.height},
                               kFacePreviewSize, kFacePreviewSize, placement_in_preview(square),
                               kJpegQuality);
}

Status write_face_preview(const media::Picture& upright, const std::array<float, 4>& box,
                          const fs::path& out) {
  Result<PreviewSquare> square =
      face_preview_square(box, upright.pixel_width(), upright.pixel_height());
  if (!square) return fail(std::move(square.error()));
  Status written = [&]() -> Status {
    Result<std::string> jpeg = face_preview_jpeg(upright, *square);
    if (!jpeg) return fail(std::move(jpeg.error()));
    std::error_code ignored;  // a folder that cannot be made makes the write fail next
    fs::create_directories(out.parent_path(), ignored);
    return system::write_file_atomically(out, *jpeg);
  }();
  return add_context(std::move(written), context_write_face_preview(out));
}

Status write_face_preview(const fs::path& image, const std::array<float, 4>& box,
                          const fs::path& out) {
  Result<media::Picture> upright = decode_for_face_preview(image);
  if (!upright) return fail(std::move(upright.error()));
  return write_face_preview(*upright, box, out);
}

}  // namespace sorvi::ai
