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

// Rounds halves away from zero and saturates into 0..UINT32_MAX.
std::uint32_t rounded_u32(float value) {
  const float rounded = std::round(value);
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rounded);
}

// Floors and saturates into 0..UINT32_MAX.
std::uint32_t floored_u32(float value) { return rounded_u32(std::floor(value)); }

// A decoder failure named for the preview: its outermost message gains the purpose.
AppError preview_decode_error(AppError error) {
  const std::string& outer = error.plain_text();
  if (outer != "open image" && outer != "decode image") return error;
  std::vector<std::string> chain{outer + " for face preview"};
  for (std::string& cause : error.causes()) chain.push_back(std::move(cause));
  return AppError::from_chain(std::move(chain));
}

}  // namespace

Result<media::PixelRect> face_preview_crop(const std::array<float, 4>& box, std::uint32_t width,
                                           std::uint32_t height) {
  if (width == 0 || height == 0) return fail("picture has no pixels");
  const auto [x, y, w, h] = box;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
    return fail(AppError("non-finite bbox").with_context("bbox crop"));
  }
  if (w < 1.0f || h < 1.0f) return fail(AppError("bbox too small").with_context("bbox crop"));

  // A square around the box's centre, as wide as the box's longer side and its margins,
  // moved (and, in a picture too small for it, shrunk) to lie within the picture: a
  // stretched box would make a tall face look wide and flat.
  const auto W = static_cast<float>(width);
  const auto H = static_cast<float>(height);
  const float side = std::min(std::max(w, h) * (1.0f + 2.0f * kMarginShare), std::min(W, H));
  const float left = std::clamp(x + w / 2.0f - side / 2.0f, 0.0f, W - side);
  const float top = std::clamp(y + h / 2.0f - side / 2.0f, 0.0f, H - side);
  const std::uint32_t cx = std::min(floored_u32(left), width - 1);
  const std::uint32_t cy = std::min(floored_u32(top), height - 1);
  const std::uint32_t edge =
      std::max(1u, std::min({rounded_u32(side), width - cx, height - cy}));
  return media::PixelRect{cx, cy, edge, edge};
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
      const Result<media::PixelRect> crop = face_preview_crop(box, width, height);
      if (!crop) continue;  // that face's own preview says why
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

Result<std::string> face_preview_jpeg(const media::Picture& upright, media::PixelRect rect) {
  return media::crop_to_jpeg(upright, rect, kFacePreviewSize, kFacePreviewSize, kJpegQuality);
}

Result<std::string> face_preview_jpeg(const media::PictureArea& decoded, media::PixelRect rect) {
  const media::PixelRect& area = decoded.area;
  if (rect.x < area.x || rect.y < area.y || rect.x + rect.width > area.x + area.width ||
      rect.y + rect.height > area.y + area.height) {
    panic("a face preview outside the part decoded for it");
  }
  return face_preview_jpeg(decoded.pixels,
                           {rect.x - area.x, rect.y - area.y, rect.width, rect.height});
}

Status write_face_preview(const media::Picture& upright, const std::array<float, 4>& box,
                          const fs::path& out) {
  Result<media::PixelRect> rect =
      face_preview_crop(box, upright.pixel_width(), upright.pixel_height());
  if (!rect) return fail(std::move(rect.error()));
  Status written = [&]() -> Status {
    Result<std::string> jpeg = face_preview_jpeg(upright, *rect);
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
