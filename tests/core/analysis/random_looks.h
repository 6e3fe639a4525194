#pragma once
// Test helper: looks made in memory of the kinds a library holds many of whose hashes
// lie close together: detailed photos (waves of several sizes under a colour cast) and
// what people make of them (darker, brighter, less or more saturated, grey, slightly
// cropped, framed copies, and the next shot of a burst), smooth and flat pictures, and
// pages of text lines with their fine detail.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/media/look_signature.h"

namespace sorvi::analysis::testing {

struct RandomPicture {
  struct Wave {
    double amplitude, fx, fy, phase;
  };
  std::vector<Wave> waves;
  double level = 128;
  double blue = 0, red = 0, blue_tilt = 0, red_tilt = 0;
};

// A picture of its own: large and small waves, at a level and under a cast of its own.
// `detail` scales the waves: 0 is a flat picture.
inline RandomPicture random_picture(std::mt19937_64& random, double detail = 1.0) {
  std::uniform_real_distribution<double> unit(0, 1);
  RandomPicture picture;
  for (int k = 0; k < 10; ++k) {
    const double size = 0.05 + 0.5 * unit(random);
    picture.waves.push_back({detail * 28.0 * (0.2 + unit(random)) * (0.65 - size),
                             size * (unit(random) - 0.5) * 2, size * (unit(random) - 0.5) * 2,
                             6.28 * unit(random)});
  }
  picture.level = 40 + 160 * unit(random);
  picture.blue = 30 * (unit(random) - 0.5);
  picture.red = 30 * (unit(random) - 0.5);
  picture.blue_tilt = 3 * (unit(random) - 0.5);
  picture.red_tilt = 3 * (unit(random) - 0.5);
  return picture;
}

// How a copy shows its picture.
struct RandomCopy {
  double gain = 1, lift = 0;  // of the grey levels
  double saturation = 1;       // 0: a grey copy
  double zoom = 1;             // below 1: cropped about the centre, enlarged back
  double shift = 0;            // of the waves' phases: the next shot of a burst
  double noise = 1;
};

inline media::LookView random_view(const RandomPicture& picture, const RandomCopy& copy,
                                   std::mt19937_64& random) {
  std::normal_distribution<double> noise(0, copy.noise);
  media::LookView view;
  constexpr std::uint32_t side = media::kLookDetailSide;
  const double middle = (side - 1) / 2.0;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const double px = middle + (x - middle) * copy.zoom;
      const double py = middle + (y - middle) * copy.zoom;
      double value = picture.level;
      for (const RandomPicture::Wave& wave : picture.waves) {
        value += wave.amplitude * std::sin(wave.fx * px + wave.fy * py + wave.phase + copy.shift);
      }
      value = copy.gain * value + copy.lift + noise(random);
      view.grey[std::size_t{y} * side + x] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
  }
  constexpr std::uint32_t colours = media::kLookColourSide;
  for (std::uint32_t y = 0; y < colours; ++y) {
    for (std::uint32_t x = 0; x < colours; ++x) {
      const double grain = copy.saturation == 0 ? 0 : 1;
      const double blue = copy.saturation * (picture.blue + picture.blue_tilt * x) + grain * noise(random);
      const double red = copy.saturation * (picture.red + picture.red_tilt * y) + grain * noise(random);
      view.blue_difference[std::size_t{y} * colours + x] =
          static_cast<std::int8_t>(std::clamp(std::lround(blue), -127L, 127L));
      view.red_difference[std::size_t{y} * colours + x] =
          static_cast<std::int8_t>(std::clamp(std::lround(red), -127L, 127L));
    }
  }
  return view;
}

// A page: light ground with lines of dark marks at the rows given by `seed`, each
// marked cell with its fine detail.
inline media::LookView random_page(std::uint64_t seed, std::mt19937_64& random) {
  std::mt19937_64 layout(seed);
  media::LookView view;
  constexpr std::uint32_t side = media::kLookDetailSide;
  std::fill(view.grey.begin(), view.grey.end(), std::uint8_t{240});
  media::FineDetail fine;
  for (std::uint32_t y = 4; y + 2 < side; y += 3 + static_cast<std::uint32_t>(layout() % 3)) {
    const std::uint32_t length = 10 + static_cast<std::uint32_t>(layout() % 30);
    for (std::uint32_t x = 3; x < 3 + length; ++x) {
      if (layout() % 5 == 0) continue;  // a space between words
      const std::size_t cell = std::size_t{y} * side + x;
      fine.cells.push_back(static_cast<std::uint16_t>(cell));
      int sum = 0;
      for (std::size_t k = 0; k < media::kFineCellLevels; ++k) {
        const std::uint8_t level = layout() % 3 == 0 ? 40 : 232;
        fine.levels.push_back(level);
        sum += level;
      }
      view.grey[cell] = static_cast<std::uint8_t>(sum / static_cast<int>(media::kFineCellLevels));
    }
  }
  // The copy's own noise, in the grey levels only: the fine detail is a page's as drawn.
  std::normal_distribution<double> noise(0, 0.6);
  for (std::uint8_t& level : view.grey) {
    level = static_cast<std::uint8_t>(std::clamp(level + noise(random), 0.0, 255.0));
  }
  view.fine = std::move(fine);
  return view;
}

// A shot in the dark: a dim field at a level of its own, graded across and with a soft
// wave of its own, and grain; copies re-saved darker or brighter (`gain`, `lift`),
// with grain of their own. Such pictures set (nearly) no bit of their difference hash,
// and many lie about the strict look's limits apart.
struct DarkField {
  double level, tilt, phase, frequency, across;
};

inline DarkField random_dark_field(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  return {5 + 20 * unit(random), 2 * unit(random), 6.28 * unit(random), 0.1 + 0.3 * unit(random),
          unit(random)};
}

inline media::LookView dark_view(const DarkField& field, double gain, double lift,
                                 std::mt19937_64& random) {
  std::normal_distribution<double> grain(0, 1.5);
  media::LookView view;
  constexpr std::uint32_t side = media::kLookDetailSide;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const double value =
          field.level + field.tilt * 15.0 * x / side +
          12.0 * std::sin((y + field.across * x) * field.frequency + field.phase);
      view.grey[std::size_t{y} * side + x] = static_cast<std::uint8_t>(
          std::clamp(gain * value + lift + grain(random), 0.0, 255.0));
    }
  }
  return view;
}

// A look of one of the kinds above, of picture `picture` as `copy` shows it, with a
// second view (the part inside a frame) one time in `framed`.
inline media::LookSignature random_look(const RandomPicture& picture, const RandomCopy& copy,
                                        std::mt19937_64& random, bool framed = false) {
  media::LookSignature look;
  look.views.push_back(random_view(picture, copy, random));
  if (framed) {
    RandomCopy inside = copy;
    inside.zoom *= 0.9;
    look.views.push_back(random_view(picture, inside, random));
  }
  return look;
}

// A copy as people make them, or, one time in four, the next shot of a burst.
inline RandomCopy random_copy(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  RandomCopy copy;
  switch (random() % 6) {
    case 0:
      copy.gain = 0.75 + 0.5 * unit(random);
      copy.lift = 20 * (unit(random) - 0.5);
      break;
    case 1:
      copy.saturation = unit(random) < 0.3 ? 0 : 0.6 + 0.8 * unit(random);
      break;
    case 2:
      copy.zoom = 0.9 + 0.1 * unit(random);
      break;
    case 3:
      copy.noise = 3;
      break;
    default:
      copy.shift = 0.4 * unit(random);
      break;
  }
  return copy;
}

}  // namespace sorvi::analysis::testing
