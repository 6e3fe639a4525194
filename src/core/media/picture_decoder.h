#pragma once
// Decoding pictures with libvips: JPEG, PNG, WebP, TIFF, GIF (first frame) and
// HEIF/AVIF. The format is recognised from the content, never from the file name, so a
// .jpg holding PNG data decodes as PNG.
//
// Decoding is sized for what the picture is for: a JPEG is shrunk while it is decoded
// (by 2, 4 or 8) as far as the result still covers a picture fitted inside
// `cover_size` x `cover_size`; pictures in other formats are averaged down by that same
// factor (2, 4 or 8) while their rows stream from the loader, so a large PNG is never
// held at full size, and a PNG reaches the thumbnail and the blur score at the size its
// JPEG would. The picture's `width()` and
// `height()` always come from the file's header, never from the reduced pixels. Rows
// stream top to bottom; a picture that must be turned upright is turned after it was
// reduced, so a full-size picture is never held for it.
//
// A picture whose header declares more than kMaxDecodedPixels pixels is refused, so a
// small file cannot make the decoder claim gigabytes. What decoding holds (the picture,
// its turned copy, the rows a PNG or TIFF loader keeps in flight, the whole picture of
// a loader that does not stream, every DCT coefficient of a progressive JPEG) is
// reserved from the pixel budget (memory_budget.h) before it is decoded, and the
// picture keeps its part while it lives.
//
// BMP pictures are decoded by gdk-pixbuf's BMP loader alone (bmp_decoder.h), at full
// size under the same limit.
//
// Failures: the operating system's error for a file that cannot be opened, no context;
// "open image" over the library's message when the content is no picture this library
// reads or its header is broken; "decode image" over the library's message (or over
// the size limit's message) when the pixels cannot be decoded, and also when the
// loader reports the file cut short or its data damaged, rather than a picture
// partly made up by the loader.
//
// Safe to call from several threads at once.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/app_error.h"
#include "core/media/picture.h"

namespace sorvi::media {

// The size of thumbnails, and the largest derivative any caller asks for.
inline constexpr std::uint32_t kThumbnailSize = 512;

// 200 megapixels: above the largest camera sensors, far below what exhausts memory.
inline constexpr std::uint64_t kMaxDecodedPixels = 200'000'000;

// The picture with its EXIF (or container) orientation applied, so a photo stored
// sideways comes out upright.
Result<Picture> decode_oriented_image(const std::filesystem::path& path,
                                      std::uint32_t cover_size = kThumbnailSize);

// The same for a file already read into memory. `bytes` is only borrowed for the call.
Result<Picture> decode_oriented_image_bytes(std::string_view bytes,
                                            std::uint32_t cover_size = kThumbnailSize);

// A part of a picture decoded at full size.
struct PictureArea {
  Picture pixels;  // the part's pixels, area.width x area.height
  PixelRect area;  // where the part lies in the upright picture
  std::uint32_t width = 0;  // the whole upright picture's size
  std::uint32_t height = 0;
};

// Chooses the part of an upright picture of width x height pixels to decode: a
// rectangle that is not empty and lies inside the picture.
using AreaChoice = std::function<PixelRect(std::uint32_t width, std::uint32_t height)>;

// The part of the upright picture that `choose_area` picks once the header is read, at
// full size: the same pixels as that part of decode_oriented_image's whole-size picture.
// Only the part is held, and a JPEG (unless progressive), PNG or TIFF stops streaming
// after the last row the part needs in the picture as stored, so a part near the top of
// a large photo costs a fraction of decoding it whole. Failures as
// decode_oriented_image's.
Result<PictureArea> decode_oriented_area(const std::filesystem::path& path,
                                         const AreaChoice& choose_area);

// The picture as stored, its orientation ignored (first frames of videos).
Result<Picture> decode_image_as_stored(const std::filesystem::path& path,
                                       std::uint32_t cover_size = kThumbnailSize);

}  // namespace sorvi::media
