#pragma once
// The preview picture of a detected face: a square around the face's box, its longer
// side and a margin of 12 % of it on either side, moved within the upright picture
// (EXIF orientation applied, as the worker saw it), scaled to 256 x 256 pixels and
// stored as a JPEG of quality 75. Safe from any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/app_error.h"
#include "core/media/picture.h"
#include "core/media/picture_crop.h"
#include "core/media/picture_decoder.h"

namespace sorvi::ai {

inline constexpr std::uint32_t kFacePreviewSize = 256;

// The square of the preview of `box` [x, y, width, height] in an upright picture of
// width x height pixels (no larger than the picture's shorter side); the margins,
// clamps and rounding are worked in 32-bit floats.
// Fails with "bbox crop" over "non-finite bbox" or "bbox too small" (a side below 1),
// or with "picture has no pixels" for an empty picture.
Result<media::PixelRect> face_preview_crop(const std::array<float, 4>& box, std::uint32_t width,
                                           std::uint32_t height);

// Decodes `image` upright at full size, for the previews of its faces. Failures: the
// operating system's error for a file that cannot be read, "open image for face
// preview" or "decode image for face preview" over the image library's message.
Result<media::Picture> decode_for_face_preview(const std::filesystem::path& image);

// The part of `image` the previews of the faces in `boxes` are cut from: the smallest
// rectangle of the upright picture that holds each of their crops, decoded at full size
// (media::decode_oriented_area), so its pixels are those decode_for_face_preview would
// give there. A box without a crop takes no part; when no box has one, only the top-left
// pixel is decoded, so that a picture that cannot be decoded still says so. Failures as
// decode_for_face_preview's.
Result<media::PictureArea> decode_for_face_previews(const std::filesystem::path& image,
                                                    std::span<const std::array<float, 4>> boxes);

// The preview of `rect` (face_preview_crop's) in `upright`, as JPEG bytes. Fails with
// the image library's message.
Result<std::string> face_preview_jpeg(const media::Picture& upright, media::PixelRect rect);

// The same, `rect` (in pixels of the whole upright picture) cut from `decoded`, the part
// decode_for_face_previews gave for boxes that include the one of `rect`.
Result<std::string> face_preview_jpeg(const media::PictureArea& decoded, media::PixelRect rect);

// Writes the preview of `box` in `upright` (decoded at full size) to `out`, creating its
// folder when missing. Fails with face_preview_crop's errors or "write {out}" over the
// cause; the file is written whole or not at all.
Status write_face_preview(const media::Picture& upright, const std::array<float, 4>& box,
                          const std::filesystem::path& out);

// The same, decoding `image` first.
Status write_face_preview(const std::filesystem::path& image, const std::array<float, 4>& box,
                          const std::filesystem::path& out);

}  // namespace sorvi::ai
