#include "core/media/look_signature.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "core/media/picture_decoder.h"
#include "core/media/small_jpeg_decoder.h"
#include "core/media/thumbnail_file.h"

namespace sorvi::media {
namespace {

constexpr std::uint8_t kFormat = 1;
constexpr std::size_t kViewBytes =
    kLookGreySide * kLookGreySide + 2 * kLookColourSide * kLookColourSide;

// A border line is one whose pixels nearly all lie within this many grey levels of the
// outermost line's level; JPEG noise and the odd mark in a frame are allowed for.
constexpr float kBorderTolerance = 8.0F;
constexpr double kBorderShare = 0.98;
// No side gives up more than this share of the picture to its border.
constexpr double kBorderLimit = 0.3;
constexpr std::uint32_t kSmallestInner = 8;

// One channel of the picture at its pixel size, row after row.
struct Plane {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> values;

  float at(std::uint32_t x, std::uint32_t y) const { return values[std::size_t{y} * width + x]; }
};

struct Planes {
  Plane luma;
  Plane blue_difference;
  Plane red_difference;
};

// Luma as the difference hash weighs it, and the two colour differences scaled to the
// same range (BT.709).
Planes planes_of(const Picture& picture) {
  const std::uint32_t w = picture.pixel_width();
  const std::uint32_t h = picture.pixel_height();
  Planes planes{{w, h, {}}, {w, h, {}}, {w, h, {}}};
  const std::size_t count = std::size_t{w} * h;
  planes.luma.values.resize(count);
  planes.blue_difference.values.assign(count, 0.0F);
  planes.red_difference.values.assign(count, 0.0F);
  const std::span<const std::uint8_t> samples = picture.samples();
  for (std::size_t i = 0; i < count; ++i) {
    if (picture.bands() == 1) {
      planes.luma.values[i] = samples[i];
      continue;
    }
    const float r = samples[3 * i];
    const float g = samples[3 * i + 1];
    const float b = samples[3 * i + 2];
    const float y = 0.2126F * r + 0.7152F * g + 0.0722F * b;
    planes.luma.values[i] = y;
    planes.blue_difference.values[i] = (b - y) / 1.8556F;
    planes.red_difference.values[i] = (r - y) / 1.5748F;
  }
  return planes;
}

struct Box {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;   // one past the last column
  std::uint32_t bottom = 0;  // one past the last row

  std::uint32_t width() const { return right - left; }
  std::uint32_t height() const { return bottom - top; }
  friend bool operator==(const Box&, const Box&) = default;
};

float median(std::vector<float> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

bool is_border_line(const std::vector<float>& line, float level) {
  const auto close = std::count_if(line.begin(), line.end(), [&](float value) {
    return std::fabs(value - level) <= kBorderTolerance;
  });
  return static_cast<double>(close) >= kBorderShare * static_cast<double>(line.size());
}

// The part of the picture inside the uniform lines at its edges. Each side peels lines
// of its own outermost line's level, so a frame of one colour and bars of another are
// both taken off, while a picture whose edge is merely calm keeps it.
Box inner_box(const Plane& luma) {
  Box box{0, 0, luma.width, luma.height};
  auto row = [&](std::uint32_t y) {
    std::vector<float> line;
    for (std::uint32_t x = box.left; x < box.right; ++x) line.push_back(luma.at(x, y));
    return line;
  };
  auto column = [&](std::uint32_t x) {
    std::vector<float> line;
    for (std::uint32_t y = box.top; y < box.bottom; ++y) line.push_back(luma.at(x, y));
    return line;
  };
  const float top_level = median(row(0));
  const float bottom_level = median(row(luma.height - 1));
  const float left_level = median(column(0));
  const float right_level = median(column(luma.width - 1));
  const auto limit_x = static_cast<std::uint32_t>(kBorderLimit * luma.width);
  const auto limit_y = static_cast<std::uint32_t>(kBorderLimit * luma.height);
  for (bool peeled = true; peeled;) {
    peeled = false;
    if (box.top < limit_y && is_border_line(row(box.top), top_level)) {
      ++box.top;
      peeled = true;
    }
    if (luma.height - box.bottom < limit_y && is_border_line(row(box.bottom - 1), bottom_level)) {
      --box.bottom;
      peeled = true;
    }
    if (box.left < limit_x && is_border_line(column(box.left), left_level)) {
      ++box.left;
      peeled = true;
    }
    if (luma.width - box.right < limit_x && is_border_line(column(box.right - 1), right_level)) {
      --box.right;
      peeled = true;
    }
  }
  return box;
}

// For each of `cells` equal cells over [begin, end), the pixels it covers and how much
// of each (a pixel on a cell's edge counts in part).
std::vector<std::vector<std::pair<std::uint32_t, float>>> cell_weights(std::uint32_t begin,
                                                                       std::uint32_t end,
                                                                       std::uint32_t cells) {
  std::vector<std::vector<std::pair<std::uint32_t, float>>> weights(cells);
  const double step = static_cast<double>(end - begin) / cells;
  for (std::uint32_t cell = 0; cell < cells; ++cell) {
    const double low = begin + cell * step;
    const double high = begin + (cell + 1) * step;
    for (auto pixel = static_cast<std::uint32_t>(low); pixel < end && pixel < high; ++pixel) {
      const double covered = std::min<double>(pixel + 1, high) - std::max<double>(pixel, low);
      if (covered > 0) weights[cell].emplace_back(pixel, static_cast<float>(covered / step));
    }
  }
  return weights;
}

// The box of the plane averaged down (or spread up) to side x side cells.
std::vector<float> area_average(const Plane& plane, const Box& box, std::uint32_t side) {
  const auto columns = cell_weights(box.left, box.right, side);
  const auto rows = cell_weights(box.top, box.bottom, side);
  std::vector<float> across(std::size_t{box.height()} * side, 0.0F);
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    for (std::uint32_t cell = 0; cell < side; ++cell) {
      float sum = 0.0F;
      for (const auto& [x, weight] : columns[cell]) sum += weight * plane.at(x, y);
      across[std::size_t{y - box.top} * side + cell] = sum;
    }
  }
  std::vector<float> out(std::size_t{side} * side, 0.0F);
  for (std::uint32_t cell_y = 0; cell_y < side; ++cell_y) {
    for (const auto& [y, weight] : rows[cell_y]) {
      for (std::uint32_t cell_x = 0; cell_x < side; ++cell_x) {
        out[std::size_t{cell_y} * side + cell_x] +=
            weight * across[std::size_t{y - box.top} * side + cell_x];
      }
    }
  }
  return out;
}

LookView view_of(const Planes& planes, const Box& box) {
  LookView view;
  const std::vector<float> grey = area_average(planes.luma, box, kLookGreySide);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    view.grey[i] = static_cast<std::uint8_t>(std::clamp(std::lround(grey[i]), 0L, 255L));
  }
  const std::vector<float> blue = area_average(planes.blue_difference, box, kLookColourSide);
  const std::vector<float> red = area_average(planes.red_difference, box, kLookColourSide);
  for (std::size_t i = 0; i < blue.size(); ++i) {
    view.blue_difference[i] =
        static_cast<std::int8_t>(std::clamp(std::lround(blue[i]), -128L, 127L));
    view.red_difference[i] = static_cast<std::int8_t>(std::clamp(std::lround(red[i]), -128L, 127L));
  }
  return view;
}

constexpr std::size_t kGreyCells = kLookGreySide * kLookGreySide;
using GreyCells = std::array<float, kGreyCells>;

GreyCells grey_cells(const LookView& view) {
  GreyCells cells{};
  std::copy(view.grey.begin(), view.grey.end(), cells.begin());
  return cells;
}

double mean_of(const GreyCells& cells) {
  double sum = 0;
  for (float value : cells) sum += value;
  return sum / static_cast<double>(cells.size());
}

double deviation_of(const GreyCells& cells) {
  const double mean = mean_of(cells);
  double squares = 0;
  for (float value : cells) squares += (value - mean) * (value - mean);
  return std::sqrt(squares / static_cast<double>(cells.size()));
}

// The smooth surfaces a grey copy is measured against: a level, tilts, bowls and
// saddles (x, y, x^2, y^2, xy) and a glow about the centre (the distance from it), made
// orthonormal so that the closest surface is the sum of the projections on them.
using SmoothBasis = std::array<std::array<double, kGreyCells>, 7>;

SmoothBasis make_smooth_basis() {
  SmoothBasis basis{};
  const double middle = (kLookGreySide - 1) / 2.0;
  for (std::uint32_t y = 0; y < kLookGreySide; ++y) {
    for (std::uint32_t x = 0; x < kLookGreySide; ++x) {
      const double cx = x - middle;
      const double cy = y - middle;
      const std::size_t i = std::size_t{y} * kLookGreySide + x;
      basis[0][i] = 1;
      basis[1][i] = cx;
      basis[2][i] = cy;
      basis[3][i] = cx * cx;
      basis[4][i] = cy * cy;
      basis[5][i] = cx * cy;
      basis[6][i] = std::hypot(cx, cy);
    }
  }
  // Gram-Schmidt.
  for (std::size_t k = 0; k < basis.size(); ++k) {
    for (std::size_t j = 0; j < k; ++j) {
      double dot = 0;
      for (std::size_t i = 0; i < kGreyCells; ++i) dot += basis[k][i] * basis[j][i];
      for (std::size_t i = 0; i < kGreyCells; ++i) basis[k][i] -= dot * basis[j][i];
    }
    double norm = 0;
    for (double value : basis[k]) norm += value * value;
    norm = std::sqrt(norm);
    for (double& value : basis[k]) value /= norm;
  }
  return basis;
}

// The share of the grey copy's deviation that the closest smooth surface leaves
// unexplained: near 0 for gradients, glows and soft wallpapers, well above it for
// photos. The basis being orthonormal, with the level first, the surfaces explain the
// sum of the squared projections on them, and the level alone the mean's part.
double unexplained_share(const GreyCells& cells) {
  static const SmoothBasis basis = make_smooth_basis();
  double energy = 0;
  for (float value : cells) energy += double{value} * value;
  double explained = 0;
  double level = 0;
  for (std::size_t k = 0; k < basis.size(); ++k) {
    double dot = 0;
    for (std::size_t i = 0; i < kGreyCells; ++i) dot += basis[k][i] * cells[i];
    explained += dot * dot;
    if (k == 0) level = dot * dot;
  }
  const double variation = energy - level;
  return variation > 0 ? std::sqrt(std::max(0.0, energy - explained) / variation) : 0.0;
}

// The grey copy set to mean 128 and deviation 50: what is left is its structure.
GreyCells standardised(const GreyCells& cells) {
  constexpr double kMean = 128;
  constexpr double kDeviation = 50;
  const double mean = mean_of(cells);
  const double deviation = deviation_of(cells);
  GreyCells out{};
  for (std::size_t i = 0; i < kGreyCells; ++i) {
    out[i] = static_cast<float>(kMean + (cells[i] - mean) / deviation * kDeviation);
  }
  return out;
}

// The centre `share` of the grey copy spread over the whole grid (bilinear between
// cell centres): what the copy cropped to that share about its centre looks like.
GreyCells centre_enlarged(const GreyCells& cells, double share) {
  const double middle = (kLookGreySide - 1) / 2.0;
  const auto last = static_cast<double>(kLookGreySide - 2);
  GreyCells out{};
  for (std::uint32_t y = 0; y < kLookGreySide; ++y) {
    const double py = middle + (y - middle) * share;
    const double y0 = std::min(std::floor(py), last);
    const double fy = py - y0;
    for (std::uint32_t x = 0; x < kLookGreySide; ++x) {
      const double px = middle + (x - middle) * share;
      const double x0 = std::min(std::floor(px), last);
      const double fx = px - x0;
      const auto at = [&](double cx, double cy) {
        return cells[static_cast<std::size_t>(cy) * kLookGreySide + static_cast<std::size_t>(cx)];
      };
      out[std::size_t{y} * kLookGreySide + x] =
          static_cast<float>((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                             fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1)));
    }
  }
  return out;
}

// Mean SSIM over 8 x 8 windows four cells apart, with the usual constants for 8-bit
// values.
double structural_similarity(const GreyCells& a, const GreyCells& b) {
  constexpr std::uint32_t kWindow = 8;
  constexpr std::uint32_t kStep = 4;
  constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
  constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
  double total = 0;
  int windows = 0;
  for (std::uint32_t top = 0; top + kWindow <= kLookGreySide; top += kStep) {
    for (std::uint32_t left = 0; left + kWindow <= kLookGreySide; left += kStep) {
      double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (std::uint32_t y = top; y < top + kWindow; ++y) {
        for (std::uint32_t x = left; x < left + kWindow; ++x) {
          const double va = a[y * kLookGreySide + x];
          const double vb = b[y * kLookGreySide + x];
          sa += va;
          sb += vb;
          saa += va * va;
          sbb += vb * vb;
          sab += va * vb;
        }
      }
      const double n = kWindow * kWindow;
      const double ma = sa / n;
      const double mb = sb / n;
      const double va = saa / n - ma * ma;
      const double vb = sbb / n - mb * mb;
      const double cov = sab / n - ma * mb;
      total +=
          ((2 * ma * mb + kC1) * (2 * cov + kC2)) / ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
      ++windows;
    }
  }
  return total / windows;
}

// A slight crop about the centre keeps about this share of each side; either view may
// be the cropped one.
constexpr double kCropShare = 0.92;

// Whether two views show one structure: as they are, or one of them a slightly cropped
// copy of the other.
bool structures_agree(const PreparedView& a, const PreparedView& b) {
  const GreyCells structure_a = standardised(grey_cells(a.view));
  const GreyCells structure_b = standardised(grey_cells(b.view));
  return structural_similarity(structure_a, structure_b) >= kAlikeStructure ||
         structural_similarity(structure_a, standardised(centre_enlarged(
                                                structure_b, kCropShare))) >= kAlikeStructure ||
         structural_similarity(standardised(centre_enlarged(structure_a, kCropShare)),
                               structure_b) >= kAlikeStructure;
}

double colour_distance(const LookView& a, const LookView& b) {
  double total = 0;
  for (std::size_t i = 0; i < a.blue_difference.size(); ++i) {
    total += std::hypot(static_cast<double>(a.blue_difference[i] - b.blue_difference[i]),
                        static_cast<double>(a.red_difference[i] - b.red_difference[i]));
  }
  return total / static_cast<double>(a.blue_difference.size());
}

// The deviation of the colour cells about their mean colour.
double colour_deviation(const LookView& view) {
  const std::size_t n = view.blue_difference.size();
  double blue = 0, red = 0;
  for (std::size_t i = 0; i < n; ++i) {
    blue += view.blue_difference[i];
    red += view.red_difference[i];
  }
  blue /= static_cast<double>(n);
  red /= static_cast<double>(n);
  double squares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    squares += (view.blue_difference[i] - blue) * (view.blue_difference[i] - blue) +
               (view.red_difference[i] - red) * (view.red_difference[i] - red);
  }
  return std::sqrt(squares / static_cast<double>(n));
}

PreparedView prepare_view(const LookView& view) {
  PreparedView prepared;
  prepared.view = view;
  const GreyCells grey = grey_cells(view);
  prepared.grey_deviation = deviation_of(grey);
  prepared.colour_deviation = colour_deviation(view);
  prepared.strong_structure = prepared.grey_deviation >= kLookMinContrast &&
                              unexplained_share(grey) >= kStrongStructureShare;
  return prepared;
}

bool views_alike(const PreparedView& a, const PreparedView& b) {
  if (a.grey_deviation < kLookMinContrast || b.grey_deviation < kLookMinContrast) return false;
  if (a.strong_structure && b.strong_structure) return structures_agree(a, b);
  return structural_similarity(grey_cells(a.view), grey_cells(b.view)) >= kAlikeSimilarity &&
         colour_distance(a.view, b.view) <= kAlikeColourDistance;
}

bool views_the_same(const PreparedView& a, const PreparedView& b) {
  const auto has_contrast = [](const PreparedView& view) {
    return view.grey_deviation >= kLookMinContrast || view.colour_deviation >= kLookMinContrast;
  };
  if (!has_contrast(a) || !has_contrast(b)) return false;
  int grey_distance = 0;
  for (std::size_t i = 0; i < kGreyCells; ++i) {
    grey_distance += std::abs(int{a.view.grey[i]} - int{b.view.grey[i]});
  }
  return grey_distance <= kSameGreyDistance * kGreyCells &&
         colour_distance(a.view, b.view) <= kSameColourDistance;
}

}  // namespace

LookSignature look_signature(const Picture& picture) {
  const Planes planes = planes_of(picture);
  const Box whole{0, 0, picture.pixel_width(), picture.pixel_height()};
  LookSignature look;
  look.views.push_back(view_of(planes, whole));
  const Box inner = inner_box(planes.luma);
  if (inner != whole && inner.width() >= kSmallestInner && inner.height() >= kSmallestInner) {
    look.views.push_back(view_of(planes, inner));
  }
  return look;
}

PreparedLook prepare_look(const LookSignature& look) {
  PreparedLook prepared;
  for (const LookView& view : look.views) prepared.views.push_back(prepare_view(view));
  return prepared;
}

bool looks_alike(const PreparedLook& a, const PreparedLook& b) {
  for (const PreparedView& view_a : a.views) {
    for (const PreparedView& view_b : b.views) {
      if (views_alike(view_a, view_b) || views_the_same(view_a, view_b)) return true;
    }
  }
  return false;
}

bool looks_the_same(const PreparedLook& a, const PreparedLook& b) {
  for (const PreparedView& view_a : a.views) {
    for (const PreparedView& view_b : b.views) {
      if (views_the_same(view_a, view_b)) return true;
    }
  }
  return false;
}

bool looks_alike(const LookSignature& a, const LookSignature& b) {
  return looks_alike(prepare_look(a), prepare_look(b));
}

bool looks_the_same(const LookSignature& a, const LookSignature& b) {
  return looks_the_same(prepare_look(a), prepare_look(b));
}

std::string encode_look(const LookSignature& look) {
  std::string bytes;
  bytes.reserve(2 + look.views.size() * kViewBytes);
  bytes.push_back(static_cast<char>(kFormat));
  bytes.push_back(static_cast<char>(look.views.size()));
  for (const LookView& view : look.views) {
    for (std::uint8_t value : view.grey) bytes.push_back(static_cast<char>(value));
    for (std::int8_t value : view.blue_difference) bytes.push_back(static_cast<char>(value + 128));
    for (std::int8_t value : view.red_difference) bytes.push_back(static_cast<char>(value + 128));
  }
  return bytes;
}

std::optional<LookSignature> decode_look(std::string_view bytes) {
  if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != kFormat) return std::nullopt;
  const auto views = static_cast<std::uint8_t>(bytes[1]);
  if (views < 1 || views > 2 || bytes.size() != 2 + views * kViewBytes) return std::nullopt;
  LookSignature look;
  std::size_t at = 2;
  auto next = [&] { return static_cast<std::uint8_t>(bytes[at++]); };
  for (std::uint8_t k = 0; k < views; ++k) {
    LookView& view = look.views.emplace_back();
    for (std::uint8_t& value : view.grey) value = next();
    for (std::int8_t& value : view.blue_difference) value = static_cast<std::int8_t>(next() - 128);
    for (std::int8_t& value : view.red_difference) value = static_cast<std::int8_t>(next() - 128);
  }
  return look;
}

Result<LookSignature> look_of_thumbnail(const std::filesystem::path& thumbnail) {
  // A damaged thumbnail gives no look at all rather than a look at whatever part of it
  // a decoder makes up (thumbnail_file.h).
  Result<std::string> bytes = read_thumbnail_file(thumbnail);
  if (!bytes) return fail(error_with_context("read thumbnail", std::move(bytes.error())));
  // Our thumbnails are small JPEGs, which libjpeg alone decodes far faster, and on many
  // threads at once (small_jpeg_decoder.h), into the same pixels; what it leaves (a
  // large or CMYK JPEG) goes to the general decoder.
  if (Result<LookSignature> look = look_of_thumbnail_jpeg(*bytes)) return look;
  Result<Picture> picture = decode_image_as_stored(thumbnail, kLookThumbnailCover);
  if (!picture) return fail(std::move(picture.error()));
  return look_signature(*picture);
}

Result<LookSignature> look_of_thumbnail_jpeg(std::string_view jpeg) {
  Result<Picture> picture = decode_small_jpeg(jpeg, kLookThumbnailCover);
  if (!picture) return fail(std::move(picture.error()));
  return look_signature(*picture);
}

}  // namespace sorvi::media
