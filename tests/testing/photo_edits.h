#pragma once
// Test helper: photo-like pictures made with ImageMagick, and the edits people make of a
// photo that leave it the same picture.

#include <string>
#include <vector>

namespace sorvi::testing {

// `convert` arguments for a photo-like picture: fractal clouds with two solid shapes (the
// first an ImageMagick `-draw` primitive), softened and grained as a camera would, its
// shadows lifted so that a darker copy keeps them.
inline std::vector<std::string> photo_like(int seed, const std::string& shape) {
  // clang-format off
  return {"-seed", std::to_string(seed), "-size", "600x400", "plasma:fractal", "-blur", "0x4",
          "+level", "25%,100%", "-fill", "#c03040", "-draw", shape,
          "-fill", "#203040", "-draw", "rectangle 380,220 560,330",
          "-blur", "0x1.5", "-attenuate", "0.3", "+noise", "Gaussian", "-quality", "90"};
  // clang-format on
}

struct PhotoEdit {
  std::string name;               // what the edit did, one word
  std::vector<std::string> args;  // `convert` arguments that make it from the original
};

inline std::vector<PhotoEdit> photo_edits(const std::string& original) {
  return {
      {"grey", {original, "-colorspace", "Gray"}},
      {"saturated", {original, "-modulate", "100,130"}},
      {"cropped", {original, "-gravity", "center", "-crop", "92%x92%+0+0", "+repage"}},
      {"darker", {original, "-brightness-contrast", "-25"}},
      {"half", {original, "-resize", "50%"}},
  };
}

}  // namespace sorvi::testing
