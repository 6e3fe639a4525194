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
// A page (a notes app's, a chat's, a document's) is mostly flat: its detail is lines of
// text, codes and small marks, which a grid of 48 x 48 averages away, so that pages of
// other words look the same. A view that is a page also keeps its fine detail:
// each detail cell whose own levels vary is split 4 x 4 (a grid of 192 x 192 over the
// view, fine enough for a line of text on a phone's screenshot), and only those cells
// are kept, so a page costs a few kilobytes and a photo, which has detail everywhere,
// nothing more.
//
// A look has one or two views: the whole picture and, when the picture has a uniform
// border (a screenshot's frame, letterbox bars), the part inside it, so a framed or
// letterboxed copy still lines up with its original.
//
// Stored form (encode_look): byte 0 is the format number kLookFormat, then one Zstandard
// frame holding the body. The body is byte 1 on of format 3, the plain form, with the
// grey and colour bytes replaced by what makes them small to pack: format 3 holds the
// number of views (1 or 2), then for each view its 2304 grey bytes row after row, its 64
// blue-difference and its 64 red-difference bytes (each a value from -128 to 127 stored
// plus 128), then 0 for a view without fine detail, or 1, the number n of its fine
// cells (two bytes, least significant first), their n cell numbers (two bytes each, the
// same way, ascending: row x 48 + column) and their n x 16 fine grey levels (each cell's
// row after row) in sixteen steps, two to a byte: a level's step in the low four bits,
// the next level's in the high four; a step s reads as the level 16 s + 8. In format 4
// each grey byte is the level less the median edge guess from its left, upper and
// upper-left neighbours (modulo 256; the left one alone along the top row, the upper one
// alone down the left column, 0 for the first), and each colour byte the value less the
// one before it in its plane (modulo 256; the first less 0). Neighbouring levels of a
// picture differ little, so these bytes are mostly near 0 and pack to some 60 % of a
// photo's plain look and under a tenth of a page's. Looks of format 3 are read as well (and
// repacked once, repack_look); earlier ones (format 2 had no fine detail, format 1 held
// 16 x 16 grey levels) are not: they are taken again from their thumbnails.
//
// Plain values; every function here is safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/media/picture.h"

namespace sorvi::media {

inline constexpr std::uint8_t kLookFormat = 4;
// The plain form of earlier builds, still read.
inline constexpr std::uint8_t kPlainLookFormat = 3;
// The grey levels kept, and the coarser grid the whole of a view is compared on.
inline constexpr std::uint32_t kLookDetailSide = 48;
inline constexpr std::uint32_t kLookGreySide = 16;
inline constexpr std::uint32_t kLookColourSide = 8;

// Fine cells per detail cell along each side, and along each side of the view.
inline constexpr std::uint32_t kFinePerCell = 4;
inline constexpr std::uint32_t kFineSide = kLookDetailSide * kFinePerCell;
inline constexpr std::size_t kFineCellLevels = std::size_t{kFinePerCell} * kFinePerCell;
// A detail cell whose fine levels lie within this range (8-bit units) is flat: JPEG
// noise on a page's ground stays within it, the edge of a letter does not.
inline constexpr int kFlatCellRange = 12;
// A view keeps its fine detail when it is a page: at least half of its detail cells
// are uniform, their fine levels within kUniformCellRange (a ground drawn in one colour,
// as an app draws it; a camera's grain and a photo's softest sky vary more), and at most
// a third of them (some 7 KB) vary beyond kFlatCellRange. Photos keep none: the coarse
// grid is what they are compared on.
inline constexpr int kUniformCellRange = 3;
inline constexpr std::size_t kFewestUniformCells = kLookDetailSide * kLookDetailSide / 2;
inline constexpr std::size_t kMostFineCells = kLookDetailSide * kLookDetailSide / 3;

// A thumbnail is looked at about half its size: enough to find a border to a pixel or
// two, and far cheaper than the whole thumbnail. A page is looked at again whole: a line
// of text on a phone's screenshot is some ten of its pixels high.
inline constexpr std::uint32_t kLookThumbnailCover = 256;
inline constexpr std::uint32_t kPageThumbnailCover = 512;

// The fine detail of a mostly flat view: the detail cells that vary within themselves,
// each split kFinePerCell x kFinePerCell. A cell not listed is flat at its own grey level.
struct FineDetail {
  std::vector<std::uint16_t> cells;  // row x kLookDetailSide + column, ascending
  // kFineCellLevels per cell, in the order of `cells`, each 16 s + 8 for a step s of 16.
  std::vector<std::uint8_t> levels;

  friend bool operator==(const FineDetail&, const FineDetail&) = default;
};

struct LookView {
  std::array<std::uint8_t, kLookDetailSide * kLookDetailSide> grey{};
  std::array<std::int8_t, kLookColourSide * kLookColourSide> blue_difference{};
  std::array<std::int8_t, kLookColourSide * kLookColourSide> red_difference{};
  std::optional<FineDetail> fine;  // none for a view with detail everywhere (a photo)

  friend bool operator==(const LookView&, const LookView&) = default;
};

struct LookSignature {
  std::vector<LookView> views;  // the whole picture first, then the part inside its border

  friend bool operator==(const LookSignature&, const LookSignature&) = default;
};

LookSignature look_signature(const Picture& picture);

std::string encode_look(const LookSignature& look);

// None for bytes that are not a look in the stored form, current or plain.
std::optional<LookSignature> decode_look(std::string_view bytes);

// The plain form of a look, as earlier builds stored it (for making such catalogues).
std::string encode_plain_look(const LookSignature& look);

// A stored look of the plain form in the current one; none for bytes that are not a
// plain look. Decoding either gives the same look.
std::optional<std::string> repack_look(std::string_view plain);

// The look of a stored thumbnail (upright already), decoded only as large as the look
// needs: shrunk on load to cover kLookThumbnailCover, and when that look shows a page
// (a view with fine detail), decoded again to cover kPageThumbnailCover and looked at
// afresh. Fails, with "read thumbnail" over
// the cause, for a damaged thumbnail (thumbnail_file.h), which is never decoded; else
// as decode_image_as_stored does.
Result<LookSignature> look_of_thumbnail(const std::filesystem::path& thumbnail);

// The same for a thumbnail's JPEG bytes in hand (encode_derivative), so that indexing
// takes the look of the thumbnail it has just made without reading it back: the very
// look look_of_thumbnail gives for the file holding those bytes. Fails with the
// decoder's error for bytes that are not such a JPEG.
Result<LookSignature> look_of_thumbnail_jpeg(std::string_view jpeg);

}  // namespace sorvi::media
