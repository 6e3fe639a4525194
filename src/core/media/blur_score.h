#pragma once
// The sharpness score the catalogue keeps in `blur_score`: 0 (blurred) to 100 (crisp).
// Safe from any thread.
//
// The score judges the crispest detail of the picture, not its average, so a sharp
// subject on a smooth background (a macro, a kite in a clear sky, a shallow-focus
// portrait) counts as sharp, and it is measured against the detail's own contrast, so
// a dim or misty photo with a crisp line counts as sharp too.
//
// How: the picture is shrunk to fit inside 512 x 512 with a triangle filter (a picture
// whose pixels fit already is taken as it is: enlarging would blur it) and turned grey,
// then cut into tiles of 16 x 16 pixels that overlap by half. In each of four
// directions (across, down and both diagonals) a tile has a steepest step (the largest
// difference between neighbours one step apart) and a spread (the largest difference
// between pixels 1, 2, 4, 8 or 16 steps apart). A crisp edge crosses its whole
// contrast in one step; blur spreads it over many, so the tile's crispness,
// (steepest step − 4) / spread, falls as the blur widens (the 4 levels allow for
// noise). Tiles whose spread is below 28 levels hold no detail in that direction and
// are left out, and so are tiles that a direction crosses at a glancing angle, where
// even a crisp edge changes slowly. Each direction takes the mean crispness of its best tiles (the
// top 3 %, at least three), and the picture the lowest over the directions: camera shake smears the
// picture along its motion only, and the edges that run along the motion stay crisp. The score is
// 100 × crispness^p, with p chosen so that a crispness of 0.31, which separates sharp
// photos from defocused and shaken ones, scores exactly kBlurryBelow (a crispness of
// 0.37 then scores kSharpFrom).
//
// Camera shake smears the picture along its motion at any angle, and a direction near
// the motion may still find crisp edges that run along it; so the score is also
// lowered when the fine detail lies unevenly: for each pair of perpendicular
// directions, the share of the energy of one-step differences beyond that of a smooth
// change (against two-step differences, where the picture changes), the weaker share
// against the stronger. An even picture keeps its score; a shaken one, fine along its
// motion like a smooth change, falls below kBlurryBelow. A pair is left out when one of
// its directions changes at few pixels or holds much less coarse detail than the other
// (a small subject on a plain background, one long edge, stripes).
//
// A picture with no detail in any direction (a flat colour, a smooth gradient) has
// nothing to be blurred: it scores kNoDetailScore, "OK".
//
// The fitted size is computed from the picture's full size (`width()`, `height()`), so
// a picture that was shrunk while it was decoded is scored at the same size as a full
// one; the score depends on the pixels alone, whatever file they came from. Indexing
// scores the pixels of the thumbnail (shrink_for_derivative), which already fit.

#include "core/media/picture.h"

namespace sorvi::media {

// A photo scoring below this is "blurry" wherever the library counts or offers blurry
// photos (home, statistics, clean-up) and the viewer's "Soft"; from kSharpFrom it is
// "Sharp", in between "OK".
inline constexpr double kBlurryBelow = 3.0;
inline constexpr double kSharpFrom = 5.0;

// The score of a picture without detail: inside "OK" and clear of its ends, so that no
// filter takes it for blurry or sharp, whether it includes its bound or not (the
// clean-up's review asks for scores up to 3.0, the time screen's badge for 4 and up).
inline constexpr double kNoDetailScore = 3.5;

double blur_score(const Picture& picture);

}  // namespace sorvi::media
