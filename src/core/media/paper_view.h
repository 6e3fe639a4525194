#pragma once
// Whether a view of a look (look_signature.h) is paper: a sheet of text as a scanner, a
// camera or a document viewer shows it, too dense with text, or too grainy, to keep its
// fine detail. The comparison holds two views of paper to one tone map of their levels
// and calls them alike only when they are copies (look_comparison.h): other clauses on
// lines of one layout average to the same grey on the coarse grid, and a sheet is no
// shot of a scene.
//
// Plain values; safe from any thread.

#include "core/media/look_signature.h"

namespace sorvi::media {

// A view is paper when its colours stay greyish (kGreyishColour on average, in 8-bit
// units of the colour differences) and, once the light across it is evened out (the
// closest smooth surface taken off its levels: a lamp or a window lights a photographed
// sheet unevenly, and the sheet's ground must then be at least kLightSheet), at least
// kPaperGroundShare of its detail cells lie within kPaperGroundRange levels of its
// commonest level: the sheet between and around the lines, whose grain the cells
// average away.
inline constexpr double kGreyishColour = 8.0;
inline constexpr int kPaperGroundRange = 4;
inline constexpr double kPaperGroundShare = 0.3;
inline constexpr int kLightSheet = 128;

// The mean distance of the view's colour cells from grey (8-bit units).
double colour_strength(const LookView& view);

bool is_paper(const LookView& view);

// Whether kPaperGroundShare of the view's detail cells lie within kPaperGroundRange
// levels of its commonest level, whatever its colours: a ground drawn in one colour, as
// an app's screen or a printed page has, and a photo seldom does.
bool has_even_ground(const LookView& view);

}  // namespace sorvi::media
