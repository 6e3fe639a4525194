#pragma once
// Comparing looks (look_signature.h): whether two pictures are alike, copies of one
// picture, or the same smooth picture.
//
// Two looks are compared view against view; two looks pass a test when some pair of
// their views does.
//
// Alike (looks_alike, what shots of one burst are to each other): both views need
// enough contrast to compare (a flat picture is never alike to anything). Two pages
// (pictures whose whole view kept its fine detail) are alike only when they are copies: a scrolled
// or another page of one app is no other shot of one scene. What decides
// then is the structure of their coarse grey copies (16 x 16, each cell the mean of 3 x 3
// detail cells), when both have a strong one: a picture whose grey levels a smooth
// surface (a tilt, a bowl, a glow) leaves largely unexplained, as a photo's are. Each
// grey copy is then set to one mean and one contrast, so that a darker, brighter,
// greyscale or more saturated copy compares as the picture it is, and a copy cropped
// slightly about its centre is also compared enlarged back; their structural similarity
// (SSIM, 8 x 8 windows) must reach kAlikeStructure, and colour does not count. Pictures
// whose structure is weak (gradients, glows, soft wallpapers) are told apart by their
// levels and colours instead: their grey copies as they are must reach kAlikeSimilarity
// and their colours differ by at most kAlikeColourDistance on average.
//
// Copies (looks_copies, what the near-duplicate groups hold: one picture, resized,
// recompressed, re-saved, turned upright, framed, or edited in its levels, colours or a
// slight crop): alike, and besides
// - colours that are one picture's: one copy without colour whose grey levels are the
//   other's (a greyscale copy: kGreyCopyDistance), both without colour, or the colours
//   of one a multiple of the other's, cell by cell (a more or less saturated, a darker
//   or brighter copy). Colour variants of one design (warm, cold, radioactive) move
//   their colours to other hues and their grey levels with them, and are not copies,
//   however alike their structure, nor is a grey variant a copy of a coloured one;
// - no region showing other content: the detail grids (48 x 48), laid over each other
//   as the coarse comparison found best (and moved by up to one cell either way), are
//   compared window by window (6 x 6 cells, half a window apart, the outermost cells
//   left out); a window where both show contrast of their own (kRegionContrast) whose
//   grey levels do not correlate (kCopyRegionCorrelation) shows other content, as does
//   a window on grey ground whose rows, each less its own mean, do not correlate
//   (kCopyRowCorrelation: other words on the same lines). Screenshots of one app share
//   their frame, bars and layout and differ in a card's photo or in lines of text;
//   pictures made on one texture differ where their marks are. The rest of such
//   pictures agrees so well that the whole still looks alike; their differing region
//   does not. Edits change levels, not what a region shows, so their regions still
//   correlate.
//
//   Colours are judged where the pictures have them: a small coloured card on a white
//   page is as much the page's colour as a whole coloured photo is a photo's.
//
// The same (looks_the_same, the strict look, for smooth pictures whose difference
// hashes are close to every other smooth picture's): some pair of views has something
// to compare (grey or colour contrast), agrees cell by cell, grey and colour, to within
// a few levels on the coarse grid, and has no region showing other content: what a
// resized or re-saved copy of a smooth picture is to its original, and what two
// different smooth pictures, or two pages of text on one white screen, are not. Looks
// that are the same are alike and copies as well, whatever their grey contrast.
//
// Copies and the same, finer: when both views kept their fine detail (pages: chats,
// notes, screens of an app), their detail grids must keep their levels through one
// linear tone map (kPageLevelTolerance in every window: an app draws a page, and a copy
// changes its levels all alike, while a card showing other shades, however soft, does
// not), and their fine grids (192 x 192), laid over each other
// as the coarse comparison found best and moved by up to one fine cell either way, must
// show the same thing in every window of 8 x 8 fine cells near their detail: both with
// detail of their own (kFineContrast) that correlates (kFineCorrelation), or neither;
// clear detail on one side over a flat window on the other is content the other lacks
// (a line of text, a digit of a code). A re-saved or resized page agrees to a level or
// two; a page with another line of text, another code or another message does not.
// Two views of paper (a scanned or photographed sheet, or a page too dense with text to
// keep its fine detail: paper_view.h) are held to the tone map alone: a scan's grain
// keeps the cells of its sheet from being flat, so no fine detail is kept, yet its lines
// are as much its own as an app's. They are laid over each other only as they are: a
// sheet's lines lie about a detail cell apart, so a cell's move would lay each line over
// the next, and a document scrolled by a line would pass for itself. Two looks that
// each have a view of paper are compared on those views alone: a photographed sheet is
// paper inside the desk around it, and the whole photo, desk and all, would agree on
// its coarse grid whatever the sheet says. Such pages are alike only when they are
// copies, as pages are.
//
// Versions of a document (a screen, a page, a sheet: a view with a ground of one level,
// or one that kept fine detail, or paper) that differ by a word or a number are neither
// copies, nor alike, nor the same: laid over each other as their views line up best,
// one word's window differs far more than the whole does (word_difference.h). Their
// status bar strip is left out, so a screenshot taken again at another time is still a
// copy of the first.
//
// Plain values; every function here is safe from any thread.

#include <array>
#include <memory>
#include <vector>

#include "core/media/look_signature.h"
#include "core/media/paper_view.h"
#include "core/media/same_look_floor.h"

namespace sorvi::media {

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
// A view none of whose colour cells lies this far from grey (8-bit units) has no
// colour: a greyscale picture.
inline constexpr double kColourlessBelow = 2.0;
// A copy turned grey keeps its grey levels: the mean difference of the coarse cells
// (8-bit units) from those of the picture in colour stays within this.
inline constexpr double kGreyCopyDistance = 6.0;
// Colours one picture's: the colour cells of one view, scaled by the best factor, must
// explain this share of the other's (their normalised correlation).
inline constexpr double kCopyColourCorrelation = 0.85;
// Views none of whose colour cells lies this far from grey (8-bit units) are not told
// apart by their colours: too little to go by.
inline constexpr double kCopyColourFloor = 3.0;
// A region of the detail grid shows something of its own when its grey levels deviate
// by this much (8-bit units): text, a photo's content, a mark. Grain and JPEG noise, and
// what a darker copy leaves of crushed shadows, stay below it.
inline constexpr double kRegionContrast = 8.0;
// Two regions with contrast of their own show one thing when their grey levels
// correlate this well.
inline constexpr double kCopyRegionCorrelation = 0.6;
// On grey ground (colour cells within kGreyishColour of grey in both views, as a page
// of text is), a region's rows are also compared each less its own mean: rows that
// vary along themselves by kRowContrast in each (8-bit units) and correlate below
// kCopyRowCorrelation show other words on the same lines. Colour regions are left out:
// a more saturated copy moves the grey levels of coloured detail along its rows.
inline constexpr double kRowContrast = 4.0;
inline constexpr double kCopyRowCorrelation = 0.4;
// Fine windows: a standard deviation of the fine levels (8-bit units) from which a
// window shows detail of its own, and the correlation two such windows need to show one
// thing; a window with kFineClearDetail on one side and below kFineFlat on the other
// shows content the other lacks.
inline constexpr double kFineContrast = 8.0;
inline constexpr double kFineCorrelation = 0.8;
inline constexpr double kFineClearDetail = 16.0;
inline constexpr double kFineFlat = 4.0;
// Two pages keep their levels through one tone map to within this (8-bit units, root
// mean square over a window of the detail grid).
inline constexpr double kPageLevelTolerance = 6.0;
// Two views of paper keep their levels through that map to within this along each row
// of such a window (6 cells): copies of a sheet to 1-5 levels, a sheet with one clause
// of other words 12 levels or more where it differs.
inline constexpr double kPaperLineTolerance = 8.0;

// A grid of kLookGreySide x kLookGreySide levels with the sums of each window its
// structural similarity reads (8 x 8 cells, four apart: nine windows), so that a pair
// adds only the products of its two grids.
inline constexpr std::size_t kStructureWindows = 9;
struct WindowedGrid {
  std::array<float, kLookGreySide * kLookGreySide> cells{};
  std::array<double, kStructureWindows> sums{};
  std::array<double, kStructureWindows> squares{};
};

// One view with what comparing it takes, worked out once: a picture compared with many
// others pays for it once.
struct PreparedView {
  LookView view;
  WindowedGrid coarse;  // the grey levels on the coarse grid, with its windows' sums
  double grey_level = 0;  // the mean of `coarse`
  double grey_deviation = 0;
  double colour_deviation = 0;
  double colour_strength = 0;  // the mean distance of its colour cells from grey
  double strongest_colour = 0;  // the largest distance of a colour cell from grey
  bool strong_structure = false;
  bool paper = false;  // a page without fine detail (paper_view.h)
  bool drawn = false;  // a ground of one level, as a screen or a printed page has (paper_view.h)
  // For a view of strong structure, what two such views' structures are compared on:
  // its coarse copy standardised (zero mean, unit deviation), as it is and enlarged
  // about its centre as a slight crop would be. Worked out here, once per view, not
  // for every pair: a picture in a large group of close hashes meets thousands.
  struct Structure {
    WindowedGrid as_it_is;
    WindowedGrid enlarged;
  };
  std::shared_ptr<const Structure> structure;
  // Which detail cells hold fine detail (FineDetail::cells), when the view kept it.
  std::vector<bool> fine_cells;
  ViewBlocks blocks;  // what same_look_floor reads
};

struct PreparedLook {
  std::vector<PreparedView> views;
};

PreparedLook prepare_look(const LookSignature& look);

bool looks_alike(const PreparedLook& a, const PreparedLook& b);
bool looks_copies(const PreparedLook& a, const PreparedLook& b);
bool looks_the_same(const PreparedLook& a, const PreparedLook& b);

// Whether the view has anything for the strict look to compare (grey or colour
// contrast): a view without is the same as no other.
bool has_something_to_compare(const PreparedView& view);

// Whether the whole picture has no colour: a greyscale picture, or a copy turned grey.
bool looks_colourless(const PreparedLook& look);

// The same for looks compared once.
bool looks_alike(const LookSignature& a, const LookSignature& b);
bool looks_copies(const LookSignature& a, const LookSignature& b);
bool looks_the_same(const LookSignature& a, const LookSignature& b);

}  // namespace sorvi::media
