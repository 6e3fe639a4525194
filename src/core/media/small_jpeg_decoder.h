#pragma once
// Decoding small JPEGs, our own thumbnails above all, with libjpeg alone. Internal to
// sorvi::media.
//
// libvips makes a dozen objects to decode one picture (source, loaders, images,
// regions), and each of them passes process-wide locks (its object table, its operation
// cache, GLib's property and signal locks). Against a 12-megapixel photo that is
// nothing; against a 512-pixel thumbnail it is most of the work, and eight threads
// decode thumbnails hardly faster than one. libjpeg keeps no state between pictures, so
// thumbnails decoded here scale with the cores.
//
// The result is the picture libvips' JPEG loader gives for the same bytes and the same
// cover size (decode_image_as_stored): the same shrink-on-load factor (fit_size.h),
// sides rounded down as libvips rounds them, grey or RGB samples, no orientation
// applied, warnings about damaged data ignored.
//
// Safe from any thread.

#include <cstdint>
#include <string_view>

#include "base/app_error.h"
#include "core/media/picture.h"

namespace sorvi::media {

// Larger pictures are left to the general decoder, which keeps their memory within the
// pixel budget (picture_decoder.h).
inline constexpr std::uint64_t kSmallJpegPixels = 4'000'000;

// Fails with libjpeg's message for bytes that are no JPEG or are too damaged to decode,
// and with a message of its own for a picture of more than kSmallJpegPixels pixels or
// in a colour space other than grey, YCbCr and RGB.
Result<Picture> decode_small_jpeg(std::string_view bytes, std::uint32_t cover_size);

}  // namespace sorvi::media
