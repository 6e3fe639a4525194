#pragma once
// The preview picture of a detected face: a square centred on the face's box, its longer
// side and a margin of 12 % of it on either side, in the upright picture (EXIF
// orientation applied, as the worker saw it), scaled to 256 x 256 pixels and stored as a
// JPEG of quality 75. Where the square reaches past the picture's edges the preview is
// padded with black there: moving the square inside the picture would put the face off
// centre and bring in whoever stands next to it. Safe from any thread.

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

// The square a face's preview shows, in pixels of the upright picture.
struct PreviewSquare {
  std::int64_t x = 0;  // its top-left corner, perhaps left of or above the picture
  std::int64_t y = 0;
  std::uint32_t side = 0;
  media::PixelRect inside;  // its part inside the picture; never empty

  friend bool operator==(const PreviewSquare&, const PreviewSquare&) = default;
};

// The square of the preview of `box` [x, y, width, height] in an upright picture of
// width x height pixels; the margins and the centre are worked in 32-bit floats, the
// corner floored and the side rounded. Fails with "bbox crop" over "non-finite bbox",
// "bbox too small" (a side below 1) or "bbox outside the picture" (no part of the square
// inside it), or with "picture has no pixels" for an empty picture.
Result<PreviewSquare> face_preview_square(const std::array<float, 4>& box, std::uint32_t width,
                                          std::uint32_t height);

// Decodes `image` upright at full size, for the previews of its faces. Failures: the
// operating system's error for a file that cannot be read, "open image for face
// preview" or "decode image for face preview" over the image library's message.
Result<media::Picture> decode_for_face_preview(const std::filesystem::path& image);

// The part of `image` the previews of the faces in `boxes` are cut from: the smallest
// rectangle of the upright picture that holds the part inside it of each of their
// squares, decoded at full size (media::decode_oriented_area), so its pixels are those
// decode_for_face_preview would give there. A box without a square takes no part; when
// no box has one, only the top-left pixel is decoded, so that a picture that cannot be
// decoded still says so. Failures as decode_for_face_preview's.
Result<media::PictureArea> decode_for_face_previews(const std::filesystem::path& image,
                                                    std::span<const std::array<float, 4>> boxes);

// The preview of `square` (face_preview_square's) in `upright`, as JPEG bytes. Fails
// with the image library's message.
Result<std::string> face_preview_jpeg(const media::Picture& upright, const PreviewSquare& square);

// The same, `square` (in pixels of the whole upright picture) cut from `decoded`, the
// part decode_for_face_previews gave for boxes that include the one of `square`.
Result<std::string> face_preview_jpeg(const media::PictureArea& decoded,
                                      const PreviewSquare& square);

// Writes the preview of `box` in `upright` (decoded at full size) to `out`, creating its
// folder when missing. Fails with face_preview_square's errors or "write {out}" over the
// cause; the file is written whole or not at all.
Status write_face_preview(const media::Picture& upright, const std::array<float, 4>& box,
                          const std::filesystem::path& out);

// The same, decoding `image` first.
Status write_face_preview(const std::filesystem::path& image, const std::array<float, 4>& box,
                          const std::filesystem::path& out);

}  // namespace sorvi::ai
