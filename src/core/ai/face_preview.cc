#include "core/ai/face_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "base/context_messages.h"
#include "base/panic.h"
#include "core/media/atomic_file.h"
#include "core/media/picture_decoder.h"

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

  const auto W = static_cast<float>(width);
  const auto H = static_cast<float>(height);
  const float mx = kMarginShare * w;
  const float my = kMarginShare * h;
  const float left = std::clamp(x - mx, 0.0f, W - 1.0f);
  const float top = std::clamp(y - my, 0.0f, H - 1.0f);
  const float right = std::clamp((x + w) + mx, left + 1.0f, W);
  const float bottom = std::clamp((y + h) + my, top + 1.0f, H);
  const std::uint32_t cw = std::max(rounded_u32(right - left), 1u);
  const std::uint32_t ch = std::max(rounded_u32(bottom - top), 1u);
  const std::uint32_t cx = floored_u32(left);
  const std::uint32_t cy = floored_u32(top);
  const std::uint32_t room_x = width > cx ? width - cx : 0;
  const std::uint32_t room_y = height > cy ? height - cy : 0;
  return media::PixelRect{cx, cy, std::max(1u, std::min(room_x, cw)),
                          std::max(1u, std::min(room_y, ch))};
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
    return media::write_file_atomically(out, *jpeg);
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
