#pragma once
// The preview picture of a detected face: the face's box with a margin of 12 % of its
// size on every side, cut out of the upright picture (EXIF orientation applied, as the
// worker saw it), stretched to 256 x 256 pixels and stored as a JPEG of quality 75.
// Safe from any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/app_error.h"
#include "core/media/picture.h"
#include "core/media/picture_crop.h"

namespace sorvi::ai {

inline constexpr std::uint32_t kFacePreviewSize = 256;

// The rectangle of the preview of `box` [x, y, width, height] in an upright picture of
// width x height pixels; the margins, clamps and rounding are worked in 32-bit floats.
// Fails with "bbox crop" over "non-finite bbox" or "bbox too small" (a side below 1),
// or with "picture has no pixels" for an empty picture.
Result<media::PixelRect> face_preview_crop(const std::array<float, 4>& box, std::uint32_t width,
                                           std::uint32_t height);

// Decodes `image` upright at full size, for the previews of its faces. Failures: the
// operating system's error for a file that cannot be read, "open image for face
// preview" or "decode image for face preview" over the image library's message.
Result<media::Picture> decode_for_face_preview(const std::filesystem::path& image);

// The preview of `rect` (face_preview_crop's) in `upright`, as JPEG bytes. Fails with
// the image library's message.
Result<std::string> face_preview_jpeg(const media::Picture& upright, media::PixelRect rect);

// Writes the preview of `box` in `upright` (decoded at full size) to `out`, creating its
// folder when missing. Fails with face_preview_crop's errors or "write {out}" over the
// cause; the file is written whole or not at all.
Status write_face_preview(const media::Picture& upright, const std::array<float, 4>& box,
                          const std::filesystem::path& out);

// The same, decoding `image` first.
Status write_face_preview(const std::filesystem::path& image, const std::array<float, 4>& box,
                          const std::filesystem::path& out);

}  // namespace sorvi::ai
