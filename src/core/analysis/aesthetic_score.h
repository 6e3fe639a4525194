#pragma once
// A quick rating of a picture from its brightness and contrast alone, no model: what
// the catalogue keeps in `aesthetic_score` and the library filter's minimum reads.
// Safe from any thread.

#include <filesystem>

#include "base/app_error.h"
#include "core/media/picture.h"

namespace sorvi::analysis {

// Over the picture reduced to fit inside 224 x 224, with the luma
// Y = 0.299 R + 0.587 G + 0.114 B of every pixel (a grey picture has R = G = B):
// contrast = standard deviation of Y / 40, and the score is
// min(contrast, 2) + mean of Y / 255 x 4 + 3.5, held to 1.0..9.5 (3.5 to 9.5 in
// practice). A variance that rounding makes slightly negative counts as 0, so a flat
// picture scores 3.5 + 4 x its grey / 255.
double aesthetic_score(const media::Picture& picture);

// The score of the picture in a file, its format recognised from the content and its
// orientation ignored (it does not change the score). Fails with the decoder's error:
// the operating system's for a file that cannot be opened, "open image" or "decode
// image" for content that is no picture (a video, say).
Result<double> estimate_aesthetic_score(const std::filesystem::path& path);

}  // namespace sorvi::analysis
