#pragma once
// Cached JPEG derivatives (thumbnails) of pictures, one file per source path and size.
//
// Name: the URL-safe base64 (no padding) of the source path's text, "_", the size,
// "_o3.jpg" (C:\Photos\a.jpg at 512 gives QzpcUGhvdG9zXGEuanBn_512_o3.jpg). A name
// longer than a file name may be (255 bytes; paths from about 180 bytes on) uses the
// SHA-256 of the path's text instead: "sha256~<64 hex digits>_512_o3.jpg"; "~" is not
// in the base64 alphabet, so the two forms never meet.
//
// Content: a JPEG of quality 75, upright, fitted inside size x size with the aspect
// ratio kept (smaller pictures are enlarged), without EXIF. Files are written whole or
// not at all (see atomic_file.h).
//
// The cache key is the path and the size only: a derivative, once written, is never
// rewritten here, even when its source changes, unless it is damaged (not a whole JPEG
// in a regular file, thumbnail_file.h), which counts as missing and is made again. Two threads
// making the same derivative at once both write it; the later rename wins with the same content.
// Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/media/picture.h"

namespace sorvi::media {

std::filesystem::path derivative_cache_path(const std::filesystem::path& source,
                                            const std::filesystem::path& folder,
                                            std::uint32_t size);

// Writes the derivative of `picture` at `derivative`, creating `folder` first (a
// failure there surfaces as the write's). Fails with the image library's error when
// the JPEG cannot be made, or with the file step's context over the system's error.
Status save_derivative(const Picture& picture, const std::filesystem::path& derivative,
                       const std::filesystem::path& folder, std::uint32_t size);

// The two halves of save_derivative, for a caller that has more use for the JPEG: the
// derivative's bytes (fails with the image library's error), and writing them.
Result<std::string> encode_derivative(const Picture& picture, std::uint32_t size);
Status write_derivative(std::string_view jpeg, const std::filesystem::path& derivative,
                        const std::filesystem::path& folder);

// The picture as its derivative of `size` shows it: shrunk to fit inside size x size
// as save_derivative shrinks it, keeping its full size (`width()`, `height()`); a
// picture whose pixels already fit is returned as it is, never enlarged. Indexing
// makes the thumbnail and the blur score from these pixels, so the picture is
// resampled once for both. Fails with the image library's error.
Result<Picture> shrink_for_derivative(const Picture& picture, std::uint32_t size);

// The derivative's path; when nothing whole is there yet, decodes `source`
// (decode_oriented_image) and writes it. A cache hit reads the file's metadata and its
// first and last two bytes.
Result<std::filesystem::path> get_or_create_derivative(const std::filesystem::path& source,
                                                       const std::filesystem::path& folder,
                                                       std::uint32_t size);

// The same with a picture already decoded from `source`, which should cover the size
// (decode with a cover size of at least `size`, or larger pixels are enlarged).
Result<std::filesystem::path> derivative_from_image(const Picture& picture,
                                                    const std::filesystem::path& source,
                                                    const std::filesystem::path& folder,
                                                    std::uint32_t size);

}  // namespace sorvi::media
