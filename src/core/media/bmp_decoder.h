#pragma once
// BMP pictures, which libvips reads only through ImageMagick (blocked here as unsafe for
// untrusted files), decoded by gdk-pixbuf's BMP loader and no other: the loader is
// chosen by type, never by sniffing, so no other gdk-pixbuf module sees the bytes.
// Internal to sorvi::media.
//
// The size comes from the file's own header (BITMAPCOREHEADER's 16-bit sides, or the
// 32-bit ones of BITMAPINFOHEADER and its successors, a negative height meaning rows
// stored top down) and is checked against the decoder's pixel limit before a single
// pixel is decoded. Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/app_error.h"
#include "core/media/fit_size.h"
#include "core/media/picture.h"

namespace sorvi::media {

// True when the content starts as a BMP file does ("BM").
bool looks_like_bmp(std::string_view first_bytes);

// The picture's size from the start of a BMP file (at least its first 26 bytes); none
// when the header is broken or a side is 0.
std::optional<PixelSize> bmp_size(std::string_view header);

// Decodes a BMP held in memory, or read from a file in blocks, into 8-bit RGB (alpha
// dropped). Fails with "open image" over the reason when the header is broken, with
// "decode image" over the size limit's message or gdk-pixbuf's when the pixels cannot be
// decoded, or with the operating system's error when the file cannot be read. The
// decoder's and the picture's pixels are reserved from the pixel budget meanwhile.
Result<Picture> decode_bmp_bytes(std::string_view bytes);
Result<Picture> decode_bmp_file(const std::filesystem::path& path);

}  // namespace sorvi::media
