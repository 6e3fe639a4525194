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
// Two looks are alike when some pair of their views is. Both views need enough contrast
// to compare (a flat picture is never alike to anything). What decides then is the
// structure of their grey copies, when both have a strong one: a picture whose grey
// levels a smooth surface (a tilt, a bowl, a glow) leaves largely unexplained, as a
// photo's are. Each grey copy is then set to one mean and one contrast, so that a
// darker, brighter, greyscale or more saturated copy compares as the picture it is,
// and a copy cropped slightly about its centre is also compared enlarged back; their
// structural similarity (SSIM, 8 x 8 windows) must reach kAlikeStructure, and colour
// does not count. Pictures whose structure is weak (gradients, glows, soft wallpapers)
// are told apart by their levels and colours instead: their grey copies as they are
// must reach kAlikeSimilarity and their colours differ by at most kAlikeColourDistance
// on average. Resized, recompressed and re-saved copies, screenshots and copies turned
// upright by their EXIF orientation pass either way; two glows of one shape in other
// colours, or a light and a dark version of one soft design, do not.
//
// Two looks are the same (looks_the_same, the stricter look) when some pair of their
// views has something to compare (grey or colour contrast) and agrees cell by cell,
// grey and colour, to within a few levels: what a resized or re-saved copy of a smooth
// picture is to its original, and what two different smooth pictures are not. Looks
// that are the same are alike as well, whatever their grey contrast.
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
// The share of a view's grey deviation that the closest smooth surface leaves
// unexplained, from which its structure is strong enough to go by alone.
inline constexpr double kStrongStructureShare = 0.3;
inline constexpr double kAlikeStructure = 0.8;
inline constexpr double kAlikeSimilarity = 0.9;
// Mean distance of the colour cells in the (blue difference, red difference) plane, in
// 8-bit units.
inline constexpr double kAlikeColourDistance = 6.0;
// The stricter look: mean grey and colour differences of the cells, in 8-bit units.
inline constexpr double kSameGreyDistance = 2.0;
inline constexpr double kSameColourDistance = 2.0;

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

// One view with what deciding how to compare it takes, worked out once: a picture
// compared with many others pays for it once.
struct PreparedView {
  LookView view;
  double grey_deviation = 0;
  double colour_deviation = 0;
  bool strong_structure = false;
};

struct PreparedLook {
  std::vector<PreparedView> views;
};

PreparedLook prepare_look(const LookSignature& look);

bool looks_alike(const PreparedLook& a, const PreparedLook& b);
bool looks_the_same(const PreparedLook& a, const PreparedLook& b);

// The same for looks compared once.
bool looks_alike(const LookSignature& a, const LookSignature& b);
bool looks_the_same(const LookSignature& a, const LookSignature& b);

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
