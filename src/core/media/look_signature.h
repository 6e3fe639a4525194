#pragma once
// The second look at a picture: a tiny grey and colour copy that tells whether two
// pictures whose difference hashes are close really look alike (look_comparison.h).
//
// The difference hash keeps only whether each of 64 neighbours is darker than the one
// before it. Flat, smoothly graded and vignetted pictures get (nearly) the same hash
// whatever they show, and screenshots of one app, or pictures made on one texture, get
// close hashes whatever their card, text or marks show; so the hash alone calls
// pictures copies that no person would. A look keeps the grey levels (48 x 48) and the
// colours (8 x 8) of the picture, aspect ratio ignored as in the hash, so that a pair the
// hash finds is compared region by region before it is called alike.
//
// A look has one or two views: the whole picture and, when the picture has a uniform
// border (a screenshot's frame, letterbox bars), the part inside it, so a framed or
// letterboxed copy still lines up with its original.
//
// Stored form (encode_look): byte 0 is the format number kLookFormat, byte 1 the number
// of views (1 or 2), then for each view its 2304 grey bytes row after row, its 64
// blue-difference and its 64 red-difference bytes (each a value from -128 to 127 stored
// plus 128). Looks of an earlier format (format 1 held 16 x 16 grey levels) are not
// read: they are taken again from their thumbnails.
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

inline constexpr std::uint8_t kLookFormat = 2;
// The grey levels kept, and the coarser grid the whole of a view is compared on.
inline constexpr std::uint32_t kLookDetailSide = 48;
inline constexpr std::uint32_t kLookGreySide = 16;
inline constexpr std::uint32_t kLookColourSide = 8;

// A thumbnail is looked at about half its size: enough to find a border to a pixel or
// two, and far cheaper than the whole thumbnail.
inline constexpr std::uint32_t kLookThumbnailCover = 256;

struct LookView {
  std::array<std::uint8_t, kLookDetailSide * kLookDetailSide> grey{};
  std::array<std::int8_t, kLookColourSide * kLookColourSide> blue_difference{};
  std::array<std::int8_t, kLookColourSide * kLookColourSide> red_difference{};

  friend bool operator==(const LookView&, const LookView&) = default;
};

struct LookSignature {
  std::vector<LookView> views;  // the whole picture first, then the part inside its border

  friend bool operator==(const LookSignature&, const LookSignature&) = default;
};

LookSignature look_signature(const Picture& picture);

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
