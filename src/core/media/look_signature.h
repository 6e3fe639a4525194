#pragma once
// The second look at a picture: a tiny grey and colour copy that tells whether two
// pictures whose difference hashes are close really look alike.
//
// The difference hash keeps only whether each of 64 neighbours is darker than the one
// before it. Flat, smoothly graded and vignetted pictures get (nearly) the same hash
// whatever they show, so the hash alone calls pictures copies that no person would. A
// look keeps the grey levels (16 x 16) and the colours (8 x 8) of the picture, aspect
// ratio ignored as in the hash, so that a pair the hash finds is compared pixel by
// pixel before it is called alike.
//
// A look has one or two views: the whole picture and, when the picture has a uniform
// border (a screenshot's frame, letterbox bars), the part inside it, so a framed or
// letterboxed copy still lines up with its original.
//
// Two looks are alike when some pair of their views is: both views have enough
// contrast to compare (a flat picture is never alike to anything), their grey copies
// have a structural similarity (SSIM, 8 x 8 windows) of at least kAlikeSimilarity, and
// their colours differ by at most kAlikeColourDistance on average. Resized,
// recompressed and re-saved copies, screenshots and copies turned upright by their EXIF
// orientation pass easily; a light and a dark version of one design, a recolouring, or
// two different pictures that share only a bright centre do not.
//
// Stored form (encode_look): byte 0 is the format number 1, byte 1 the number of views
// (1 or 2), then for each view its 256 grey bytes row after row, its 64 blue-difference
// and its 64 red-difference bytes (each a value from -128 to 127 stored plus 128).
//
// Plain values; every function here is safe from any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/media/picture.h"

namespace sorvi::media {

inline constexpr std::uint32_t kLookGreySide = 16;
inline constexpr std::uint32_t kLookColourSide = 8;

// A thumbnail is looked at about half its size: enough to find a border to a pixel or
// two, and far cheaper than the whole thumbnail.
inline constexpr std::uint32_t kLookThumbnailCover = 256;

// The smallest standard deviation of a view's grey levels that is worth comparing.
inline constexpr double kLookMinContrast = 4.0;
inline constexpr double kAlikeSimilarity = 0.9;
// Mean distance of the colour cells in the (blue difference, red difference) plane, in
// 8-bit units.
inline constexpr double kAlikeColourDistance = 6.0;

struct LookView {
  std::array<std::uint8_t, kLookGreySide * kLookGreySide> grey{};
  std::array<std::int8_t, kLookColourSide * kLookColourSide> blue_difference{};
  std::array<std::int8_t, kLookColourSide * kLookColourSide> red_difference{};

  friend bool operator==(const LookView&, const LookView&) = default;
};

struct LookSignature {
  std::vector<LookView> views;  // the whole picture first, then the part inside its border

  friend bool operator==(const LookSignature&, const LookSignature&) = default;
};

LookSignature look_signature(const Picture& picture);

bool looks_alike(const LookSignature& a, const LookSignature& b);

std::string encode_look(const LookSignature& look);

// None for bytes that are not a look in the stored form.
std::optional<LookSignature> decode_look(std::string_view bytes);

// The look of a stored thumbnail (upright already), decoded only as large as the look
// needs: shrunk on load to cover kLookThumbnailCover. Fails, with "read thumbnail" over
// the cause, for a damaged thumbnail (thumbnail_file.h), which is never decoded; else
// as decode_image_as_stored does.
Result<LookSignature> look_of_thumbnail(const std::filesystem::path& thumbnail);

// The same for a thumbnail's JPEG bytes in hand (encode_derivative), so that indexing
// takes the look of the thumbnail it has just made without reading it back: the very
// look look_of_thumbnail gives for the file holding those bytes. Fails with the
// decoder's error for bytes that are not such a JPEG.
Result<LookSignature> look_of_thumbnail_jpeg(std::string_view jpeg);

}  // namespace sorvi::media
