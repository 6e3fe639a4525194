#pragma once
// The sharpness score the catalogue keeps in `blur_score`: 0 (soft or flat) to 100
// (crisp). Safe from any thread.
//
// The picture is fitted inside 512 x 512 with a triangle filter (smaller pictures grow;
// one of exactly 512 x 512 is used as it is) and turned grey. Over every pixel off the
// border, L = left + right + up + down − 4 × centre; the score is the variance of L
// divided by 50, clamped to [0, 100]. A grey picture narrower or lower than 3 pixels
// scores 0.
//
// The fitted size is computed from the picture's full size (`width()`, `height()`), so
// a picture that was shrunk while it was decoded is scored at the same size as a full
// one.

#include "core/media/picture.h"

namespace sorvi::media {

// A photo scoring below this is "blurry" wherever the library counts or offers blurry
// photos (home, statistics, clean-up). It is the viewer's "Soft": sharp camera photos
// score from about 5 up to 55, the same photos blurred score under 1.
inline constexpr double kBlurryBelow = 3.0;

// The box a picture is decoded to cover when its blur score is taken. Shrinking on
// load loses the finest detail, which the score measures: covering 3.75 times the
// score's 512 box keeps real camera photos within 2 % of the score of the full
// picture, where covering the 512 box alone scored them up to a quarter lower.
inline constexpr std::uint32_t kBlurScoreCoverSize = 1920;

double blur_score(const Picture& picture);

}  // namespace sorvi::media
