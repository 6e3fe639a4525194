#pragma once
// The difference hash (dHash) the catalogue keeps in `phash`: 16 lower-case
// hexadecimal digits of a 64-bit number, most significant digit first. Pictures that
// look alike have hashes a small Hamming distance apart.
//
// The picture is resized to exactly 9 x 8 with a triangle filter and turned grey; bit
// 8·y + x (bit 0 the least significant) is set when pixel (x + 1, y) is strictly
// darker than pixel (x, y). Safe from any thread.

#include <filesystem>
#include <string>

#include "base/app_error.h"
#include "core/media/picture.h"

namespace sorvi::media {

std::string dhash_hex(const Picture& picture);

// The hash of a picture file as stored, its orientation not applied (first frames of
// videos). Fails as decode_image_as_stored does.
Result<std::string> dhash_file_hex(const std::filesystem::path& path);

}  // namespace sorvi::media
