#include "core/media/look_comparison.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/media/orthonormal_basis.h"
#include "core/media/paper_view.h"
#include "core/media/tone_fit.h"
#include "core/media/word_difference.h"

namespace sorvi::media {
namespace {

// A grey copy of Side x Side cells, row after row.
template <std::uint32_t Side>
using Grid = std::array<float, std::size_t{Side} * Side>;

using Coarse = Grid<kLookGreySide>;
using DetailLevels = decltype(LookView::grey);
constexpr std::size_t kCoarseCells = std::size_t{kLookGreySide} * kLookGreySide;

// Detail cells per coarse cell, along each side.
constexpr std::uint32_t kDetailPerCoarse = kLookDetailSide / kLookGreySide;
static_assert(kLookDetailSide == kDetailPerCoarse * kLookGreySide);

// The coarse grey copy: each cell the mean of the detail cells it covers.
Coarse coarse_of(const LookView& view) {
  constexpr float kShare = 1.0F / (kDetailPerCoarse * kDetailPerCoarse);
  Coarse cells{};
  for (std::uint32_t y = 0; y < kLookDetailSide; ++y) {
    for (std::uint32_t x = 0; x < kLookDetailSide; ++x) {
      cells[std::size_t{y / kDetailPerCoarse} * kLookGreySide + x / kDetailPerCoarse] +=
          view.grey[std::size_t{y} * kLookDetailSide + x] * kShare;
    }
  }
  return cells;
}


template <std::size_t N>
double mean_of(const std::array<float, N>& cells) {
  double sum = 0;
  for (float value : cells) sum += value;
  return sum / static_cast<double>(N);
}

template <std::size_t N>
double deviation_of(const std::array<float, N>& cells) {
  const double mean = mean_of(cells);
  double squares = 0;
  for (float value : cells) squares += (value - mean) * (value - mean);
  return std::sqrt(squares / static_cast<double>(N));
}

// The smooth surfaces a coarse grey copy is measured against: a level, tilts, bowls and
// saddles (x, y, x^2, y^2, xy) and a glow about the centre (the distance from it), made
// orthonormal so that the closest surface is the sum of the projections on them.
using SmoothBasis = std::array<std::array<double, kCoarseCells>, 7>;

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
  make_orthonormal(basis);
  return basis;
}

// The share of the grey copy's deviation that the closest smooth surface leaves
// unexplained: near 0 for gradients, glows and soft wallpapers, well above it for
// photos. The basis being orthonormal, with the level first, the surfaces explain the
// sum of the squared projections on them, and the level alone the mean's part.
double unexplained_share(const Coarse& cells) {
  static const SmoothBasis basis = make_smooth_basis();
  double energy = 0;
  for (float value : cells) energy += double{value} * value;
  double explained = 0;
  double level = 0;
  for (std::size_t k = 0; k < basis.size(); ++k) {
    double dot = 0;
    for (std::size_t i = 0; i < kCoarseCells; ++i) dot += basis[k][i] * cells[i];
    explained += dot * dot;
    if (k == 0) level = dot * dot;
  }
  const double variation = energy - level;
  return variation > 0 ? std::sqrt(std::max(0.0, energy - explained) / variation) : 0.0;
}

// The grey copy set to mean 128 and deviation 50: what is left is its structure.
template <std::size_t N>
std::array<float, N> standardised(const std::array<float, N>& cells) {
  constexpr double kMean = 128;
  constexpr double kDeviation = 50;
  const double mean = mean_of(cells);
  const double deviation = deviation_of(cells);
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = static_cast<float>(kMean + (cells[i] - mean) / deviation * kDeviation);
  }
  return out;
}

// Where the rows (or columns) of a grid of Side cells, its centre `share` spread over
// the whole, read from: the cell before each one's place and the weight of the cell
// after it. The same for every row of a grid: worked out once, not once per cell.
template <std::uint32_t Side>
struct CentreTaps {
  std::array<std::size_t, Side> before{};
  std::array<double, Side> after{};
};

template <std::uint32_t Side>
CentreTaps<Side> centre_taps(double share) {
  const double middle = (Side - 1) / 2.0;
  const auto last = static_cast<double>(Side - 2);
  CentreTaps<Side> taps;
  for (std::uint32_t k = 0; k < Side; ++k) {
    const double place = middle + (k - middle) * share;
    const double before = std::min(std::floor(place), last);
    taps.before[k] = static_cast<std::size_t>(before);
    taps.after[k] = place - before;
  }
  return taps;
}

// The centre `share` of the grey copy spread over the whole grid (bilinear between
// cell centres): what the copy cropped to that share about its centre looks like, row
// after row given to put_row(y, row). Each row read is spread along itself first, in
// double, and each row of the result mixes two of those: the very sums of products a
// cell by cell mix would add, for a fraction of the reads.
template <std::uint32_t Side, class Cell, class PutRow>
void centre_enlarged(const std::array<Cell, std::size_t{Side} * Side>& cells, double share,
                     PutRow&& put_row) {
  const CentreTaps<Side> taps = centre_taps<Side>(share);
  const auto spread = [&](std::size_t row, std::array<double, Side>& along) {
    std::array<double, Side> levels;
    for (std::uint32_t x = 0; x < Side; ++x) levels[x] = static_cast<double>(cells[row * Side + x]);
    for (std::uint32_t x = 0; x < Side; ++x) {
      const std::size_t x0 = taps.before[x];
      const double fx = taps.after[x];
      along[x] = (1 - fx) * levels[x0] + fx * levels[x0 + 1];
    }
  };
  std::array<double, Side> upper{};
  std::array<double, Side> lower{};
  std::array<float, Side> mixed{};
  std::size_t spread_from = Side;  // the row `upper` holds; none yet
  for (std::uint32_t y = 0; y < Side; ++y) {
    const std::size_t y0 = taps.before[y];
    // Rows are read in order: the lower row of one is often the upper row of the next.
    if (y0 != spread_from) {
      if (y0 == spread_from + 1) {
        upper = lower;
      } else {
        spread(y0, upper);
      }
      spread(y0 + 1, lower);
      spread_from = y0;
    }
    const double fy = taps.after[y];
    for (std::uint32_t x = 0; x < Side; ++x) {
      mixed[x] = static_cast<float>((1 - fy) * upper[x] + fy * lower[x]);
    }
    put_row(y, mixed);
  }
}

template <std::uint32_t Side, class Cell>
Grid<Side> centre_enlarged(const std::array<Cell, std::size_t{Side} * Side>& cells, double share) {
  Grid<Side> out{};
  centre_enlarged<Side>(cells, share, [&](std::uint32_t y, const std::array<float, Side>& row) {
    std::copy(row.begin(), row.end(), out.begin() + std::ptrdiff_t{y} * Side);
  });
  return out;
}

// Structural similarity is read over 8 x 8 windows of the coarse copies four cells apart.
constexpr std::uint32_t kSimilarityWindow = 8;
constexpr std::uint32_t kSimilarityStep = 4;
constexpr std::uint32_t kWindowsPerSide = (kLookGreySide - kSimilarityWindow) / kSimilarityStep + 1;
static_assert(kWindowsPerSide * kWindowsPerSide == kStructureWindows);

// Calls visit(window, cell) for each window in order and each of its cells, row after row.
template <class Visit>
void for_each_window_cell(Visit&& visit) {
  std::size_t window = 0;
  for (std::uint32_t top = 0; top + kSimilarityWindow <= kLookGreySide; top += kSimilarityStep) {
    for (std::uint32_t left = 0; left + kSimilarityWindow <= kLookGreySide;
         left += kSimilarityStep) {
      for (std::uint32_t y = top; y < top + kSimilarityWindow; ++y) {
        for (std::uint32_t x = left; x < left + kSimilarityWindow; ++x) {
          visit(window, std::size_t{y} * kLookGreySide + x);
        }
      }
      ++window;
    }
  }
}

WindowedGrid windowed(const Coarse& cells) {
  WindowedGrid grid;
  grid.cells = cells;
  for_each_window_cell([&](std::size_t window, std::size_t cell) {
    const double value = cells[cell];
    grid.sums[window] += value;
    grid.squares[window] += value * value;
  });
  return grid;
}

// The sums over each window of the products of two coarse copies' cells.
using WindowProducts = std::array<double, kStructureWindows>;

// Mean SSIM of two coarse copies over their windows, with the usual constants for 8-bit
// values, from the sums of their products.
double structural_similarity(const WindowedGrid& a, const WindowedGrid& b,
                             const WindowProducts& products) {
  constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
  constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
  constexpr double n = static_cast<double>(kSimilarityWindow) * kSimilarityWindow;
  double total = 0;
  for (std::size_t window = 0; window < kStructureWindows; ++window) {
    const double ma = a.sums[window] / n;
    const double mb = b.sums[window] / n;
    const double va = a.squares[window] / n - ma * ma;
    const double vb = b.squares[window] / n - mb * mb;
    const double cov = products[window] / n - ma * mb;
    total +=
        ((2 * ma * mb + kC1) * (2 * cov + kC2)) / ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
  }
  return total / kStructureWindows;
}

double structural_similarity(const WindowedGrid& a, const WindowedGrid& b) {
  WindowProducts products{};
  for_each_window_cell([&](std::size_t window, std::size_t cell) {
    products[window] += static_cast<double>(a.cells[cell]) * static_cast<double>(b.cells[cell]);
  });
  return structural_similarity(a, b, products);
}

// The detail copy `b` moved by (dx, dy) cells against `a`: b's cell (x + dx, y + dy)
// lies over a's cell (x, y).
struct Offset {
  int dx = 0;
  int dy = 0;
};

// The range of window corners on a grid of `side` cells, `margin` cells left out at
// each edge, where b laid over a at `offset` covers a too: [first, last) along each side.
struct WindowRange {
  int first_x = 0;
  int last_x = 0;
  int first_y = 0;
  int last_y = 0;
};

WindowRange window_range(int side, int margin, Offset offset) {
  return {std::max(margin, margin - offset.dx), std::min(side - margin, side - margin - offset.dx),
          std::max(margin, margin - offset.dy), std::min(side - margin, side - margin - offset.dy)};
}

// Which colour cells are grey in both views: where a page's text lies. Colour cells
// cover kDetailPerColour detail cells along each side.
constexpr int kDetailPerColour = static_cast<int>(kLookDetailSide / kLookColourSide);
static_assert(kLookDetailSide == kDetailPerColour * kLookColourSide);

class GreyCells {
 public:
  GreyCells(const LookView& a, const LookView& b) {
    for (std::size_t i = 0; i < grey_.size(); ++i) {
      grey_[i] = std::hypot(a.blue_difference[i], a.red_difference[i]) < kGreyishColour &&
                 std::hypot(b.blue_difference[i], b.red_difference[i]) < kGreyishColour;
    }
  }

  // Whether the square window of `side` detail cells at (left, top) lies on grey
  // colour cells alone.
  bool covers_only_grey(int left, int top, int side) const {
    for (int y = top / kDetailPerColour; y <= (top + side - 1) / kDetailPerColour; ++y) {
      for (int x = left / kDetailPerColour; x <= (left + side - 1) / kDetailPerColour; ++x) {
        if (!grey_[static_cast<std::size_t>(y * static_cast<int>(kLookColourSide) + x)]) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  std::array<bool, kLookColourSide * kLookColourSide> grey_{};
};

// Whether the window's rows, each less its own mean, show other content in each: what
// lines of other text at the same places on a page do, whose lines and gaps alone agree.
bool rows_differ(const DetailLevels& a, const DetailLevels& b, Offset offset, int left, int top,
                 int side) {
  constexpr int kSide = kLookDetailSide;
  double aa = 0, bb = 0, ab = 0;
  for (int y = top; y < top + side; ++y) {
    const std::uint8_t* row_a = &a[static_cast<std::size_t>(y * kSide)];
    const std::uint8_t* row_b = &b[static_cast<std::size_t>((y + offset.dy) * kSide + offset.dx)];
    double mean_a = 0, mean_b = 0;
    for (int x = left; x < left + side; ++x) {
      mean_a += row_a[x];
      mean_b += row_b[x];
    }
    mean_a /= side;
    mean_b /= side;
    for (int x = left; x < left + side; ++x) {
      const double da = row_a[x] - mean_a;
      const double db = row_b[x] - mean_b;
      aa += da * da;
      bb += db * db;
      ab += da * db;
    }
  }
  const double cells = static_cast<double>(side) * side;
  constexpr double kLeast = kRowContrast * kRowContrast;
  return aa / cells >= kLeast && bb / cells >= kLeast &&
         ab < kCopyRowCorrelation * std::sqrt(aa * bb);
}

// Whether some window of the detail copies, b laid over a at `offset`, shows other
// content in each: both with contrast of their own (kRegionContrast) that does not
// follow the other's (their correlation below kCopyRegionCorrelation). A window where
// one copy lost its contrast (shadows crushed by a darker copy, a line of text missing)
// is no proof of other content either way, and a window both show alike is none. The
// outermost cells are left out: a frame peeled off leaves a trace of its edge there,
// and a crop enlarged back lines up least well there.
bool some_window_differs(const DetailLevels& a, const DetailLevels& b, Offset offset,
                         const GreyCells& grey_cells) {
  constexpr int kSide = kLookDetailSide;
  constexpr int kWindow = kSide / 8;
  constexpr int kStep = kWindow / 2;
  constexpr int kMargin = kStep;
  constexpr std::int64_t kCells = std::int64_t{kWindow} * kWindow;
  // Variances and the covariance times kCells squared, in whole numbers.
  constexpr auto kLeastScaledVariance =
      static_cast<std::int64_t>(kRegionContrast * kRegionContrast * kCells * kCells);
  const auto [first_x, last_x, first_y, last_y] = window_range(kSide, kMargin, offset);
  static_assert(kWindow == 2 * kStep);
  // Windows lie half a window apart: each is four blocks of kStep x kStep cells, and
  // each block is shared by up to four windows. The blocks' sums are worked out as the
  // windows first need them (a window found differing at once costs no more than its
  // own cells) and added up per window: the very whole numbers, a quarter of the reads.
  struct BlockSums {
    std::int32_t a = 0, b = 0, aa = 0, bb = 0, ab = 0;
  };
  const auto block_sums = [&](int top, int left) {
    BlockSums sums;
    for (int y = top; y < top + kStep; ++y) {
      const std::uint8_t* row_a = &a[static_cast<std::size_t>(y * kSide)];
      const std::uint8_t* row_b = &b[static_cast<std::size_t>((y + offset.dy) * kSide + offset.dx)];
      for (int x = left; x < left + kStep; ++x) {
        const std::int32_t va = row_a[x];
        const std::int32_t vb = row_b[x];
        sums.a += va;
        sums.b += vb;
        sums.aa += va * va;
        sums.bb += vb * vb;
        sums.ab += va * vb;
      }
    }
    return sums;
  };
  // The blocks of the window row's upper and lower halves, by column.
  std::array<BlockSums, kSide / kStep> upper{};
  std::array<BlockSums, kSide / kStep> lower{};
  for (int top = first_y; top + kWindow <= last_y; top += kStep) {
    const bool first_row = top == first_y;
    if (!first_row) upper = lower;
    for (int left = first_x; left + kWindow <= last_x; left += kStep) {
      const auto column = static_cast<std::size_t>((left - first_x) / kStep);
      if (left == first_x) {
        if (first_row) upper[column] = block_sums(top, left);
        lower[column] = block_sums(top + kStep, left);
      }
      if (first_row) upper[column + 1] = block_sums(top, left + kStep);
      lower[column + 1] = block_sums(top + kStep, left + kStep);
      const BlockSums* quarters[] = {&upper[column], &upper[column + 1], &lower[column],
                                     &lower[column + 1]};
      std::int64_t sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (const BlockSums* quarter : quarters) {
        sa += quarter->a;
        sb += quarter->b;
        saa += quarter->aa;
        sbb += quarter->bb;
        sab += quarter->ab;
      }
      const std::int64_t variance_a = kCells * saa - sa * sa;
      const std::int64_t variance_b = kCells * sbb - sb * sb;
      if (variance_a < kLeastScaledVariance || variance_b < kLeastScaledVariance) continue;
      const auto covariance = static_cast<double>(kCells * sab - sa * sb);
      if (covariance < kCopyRegionCorrelation * std::sqrt(static_cast<double>(variance_a) *
                                                          static_cast<double>(variance_b))) {
        return true;
      }
      if (grey_cells.covers_only_grey(left, top, kWindow) &&
          rows_differ(a, b, offset, left, top, kWindow)) {
        return true;
      }
    }
  }
  return false;
}

// Whether the two detail copies show one thing in every region, b laid over a as they
// are or moved by one cell either way: a frame peeled at a pixel's difference, or a crop
// enlarged back about a slightly other centre, leaves copies that far apart.
bool some_offset_agrees(const DetailLevels& a, const DetailLevels& b,
                        const GreyCells& grey_cells) {
  if (!some_window_differs(a, b, {}, grey_cells)) return true;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((dx != 0 || dy != 0) && !some_window_differs(a, b, {dx, dy}, grey_cells)) return true;
    }
  }
  return false;
}

// A slight crop about the centre keeps about this share of each side; either view may
// be the cropped one.
constexpr double kCropShare = 0.92;

// How two views are laid over each other: as they are, or one of them enlarged about
// its centre as a slight crop of it would be.
enum class Alignment { kAsTheyAre, kSecondEnlarged, kFirstEnlarged };

struct StructureMatch {
  Alignment alignment = Alignment::kAsTheyAre;
  double similarity = 0;
};

// The alignment under which the two views' coarse structures agree best.
// Both views of strong structure (PreparedView::structure).
StructureMatch best_structure_match(const PreparedView& a, const PreparedView& b) {
  const PreparedView::Structure& structure_a = *a.structure;
  const PreparedView::Structure& structure_b = *b.structure;
  // The three alignments' products in one pass over the cells, each summed in the
  // order it would be alone: three sums under way at once rather than one.
  WindowProducts as_they_are{}, second_enlarged{}, first_enlarged{};
  for_each_window_cell([&](std::size_t window, std::size_t cell) {
    const auto a_as_it_is = static_cast<double>(structure_a.as_it_is.cells[cell]);
    const auto a_enlarged = static_cast<double>(structure_a.enlarged.cells[cell]);
    const auto b_as_it_is = static_cast<double>(structure_b.as_it_is.cells[cell]);
    const auto b_enlarged = static_cast<double>(structure_b.enlarged.cells[cell]);
    as_they_are[window] += a_as_it_is * b_as_it_is;
    second_enlarged[window] += a_as_it_is * b_enlarged;
    first_enlarged[window] += a_enlarged * b_as_it_is;
  });
  StructureMatch best{
      Alignment::kAsTheyAre,
      structural_similarity(structure_a.as_it_is, structure_b.as_it_is, as_they_are)};
  const auto consider = [&](Alignment alignment, double similarity) {
    if (similarity > best.similarity) best = {alignment, similarity};
  };
  consider(Alignment::kSecondEnlarged,
           structural_similarity(structure_a.as_it_is, structure_b.enlarged, second_enlarged));
  consider(Alignment::kFirstEnlarged,
           structural_similarity(structure_a.enlarged, structure_b.as_it_is, first_enlarged));
  return best;
}

// The detail copy enlarged about its centre as a slight crop of it would be, in whole
// grey levels.
DetailLevels crop_enlarged(const DetailLevels& levels) {
  DetailLevels out{};
  centre_enlarged<kLookDetailSide>(
      levels, kCropShare, [&](std::uint32_t y, const std::array<float, kLookDetailSide>& row) {
        std::uint8_t* whole = &out[std::size_t{y} * kLookDetailSide];
        for (std::size_t x = 0; x < row.size(); ++x) {
          // A level is a weighted mean of levels from 0 to 255: half a level up, cut to
          // a whole one, is how std::lround rounds it, at a fraction of its cost.
          const int level = static_cast<int>(static_cast<double>(row[x]) + 0.5);
          whole[x] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
        }
      });
  return out;
}

// The detail copies of two views laid over each other as an alignment says: the one
// enlarged is worked out once for every test of the pair. Refers to the views, which
// must outlive it.
class AlignedLevels {
 public:
  AlignedLevels(const PreparedView& a, const PreparedView& b, Alignment alignment)
      : alignment_(alignment), first_(&a.view.grey), second_(&b.view.grey) {
    if (alignment == Alignment::kFirstEnlarged) {
      enlarged_ = crop_enlarged(a.view.grey);
      first_ = &enlarged_;
    } else if (alignment == Alignment::kSecondEnlarged) {
      enlarged_ = crop_enlarged(b.view.grey);
      second_ = &enlarged_;
    }
  }
  AlignedLevels(const AlignedLevels&) = delete;
  AlignedLevels& operator=(const AlignedLevels&) = delete;

  Alignment alignment() const { return alignment_; }
  const DetailLevels& first() const { return *first_; }
  const DetailLevels& second() const { return *second_; }

 private:
  Alignment alignment_;
  DetailLevels enlarged_;  // filled only for an enlarged alignment
  const DetailLevels* first_;
  const DetailLevels* second_;
};

// Whether every region of the two views' detail copies, laid over each other, shows
// the same thing.
bool regions_agree(const PreparedView& a, const PreparedView& b, const AlignedLevels& levels) {
  return some_offset_agrees(levels.first(), levels.second(), GreyCells(a.view, b.view));
}

// The fine grid of a view, each flat detail cell at its own grey level.
using FineGrid = Grid<kFineSide>;

void fill_fine_grid(const PreparedView& prepared, FineGrid& grid) {
  const LookView& view = prepared.view;
  for (std::uint32_t y = 0; y < kFineSide; ++y) {
    const std::size_t cell_row = std::size_t{y / kFinePerCell} * kLookDetailSide;
    for (std::uint32_t x = 0; x < kFineSide; ++x) {
      grid[std::size_t{y} * kFineSide + x] = view.grey[cell_row + x / kFinePerCell];
    }
  }
  const FineDetail& fine = *view.fine;
  for (std::size_t k = 0; k < fine.cells.size(); ++k) {
    const std::uint32_t top = fine.cells[k] / kLookDetailSide * kFinePerCell;
    const std::uint32_t left = fine.cells[k] % kLookDetailSide * kFinePerCell;
    for (std::uint32_t y = 0; y < kFinePerCell; ++y) {
      for (std::uint32_t x = 0; x < kFinePerCell; ++x) {
        grid[std::size_t{top + y} * kFineSide + left + x] =
            fine.levels[k * kFineCellLevels + y * kFinePerCell + x];
      }
    }
  }
}

// Whether the detail cells a fine window touches hold any fine detail; every window
// counts for a view enlarged, whose cells no longer lie where its mask says.
bool touches_fine_detail(const PreparedView& view, bool enlarged, int left, int top) {
  if (enlarged) return true;
  constexpr int kWindow = 2 * static_cast<int>(kFinePerCell);
  constexpr int kCells = static_cast<int>(kLookDetailSide);
  constexpr int kPerCell = static_cast<int>(kFinePerCell);
  constexpr int kLast = static_cast<int>(kFineSide) - 1;
  for (int y = std::max(0, top) / kPerCell; y <= std::min(kLast, top + kWindow - 1) / kPerCell;
       ++y) {
    for (int x = std::max(0, left) / kPerCell;
         x <= std::min(kLast, left + kWindow - 1) / kPerCell; ++x) {
      if (view.fine_cells[static_cast<std::size_t>(y * kCells + x)]) return true;
    }
  }
  return false;
}

// Whether every fine window near detail shows the same thing in both grids, b laid over
// a moved by `offset` fine cells.
bool fine_windows_agree(const FineGrid& a, const FineGrid& b, const PreparedView& view_a,
                        const PreparedView& view_b, Alignment alignment, Offset offset) {
  constexpr int kSide = static_cast<int>(kFineSide);
  constexpr int kWindow = 2 * static_cast<int>(kFinePerCell);
  constexpr int kStep = static_cast<int>(kFinePerCell);
  // The outermost fine cells hold what is left of a peeled frame's edge.
  constexpr int kMargin = 2;
  constexpr double kCells = static_cast<double>(kWindow) * kWindow;
  const bool a_enlarged = alignment == Alignment::kFirstEnlarged;
  const bool b_enlarged = alignment == Alignment::kSecondEnlarged;
  const auto [first_x, last_x, first_y, last_y] = window_range(kSide, kMargin, offset);
  for (int top = first_y; top + kWindow <= last_y; top += kStep) {
    for (int left = first_x; left + kWindow <= last_x; left += kStep) {
      if (!touches_fine_detail(view_a, a_enlarged, left, top) &&
          !touches_fine_detail(view_b, b_enlarged, left + offset.dx, top + offset.dy)) {
        continue;
      }
      double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (int y = top; y < top + kWindow; ++y) {
        const float* row_a = &a[static_cast<std::size_t>(y * kSide)];
        const float* row_b = &b[static_cast<std::size_t>((y + offset.dy) * kSide + offset.dx)];
        for (int x = left; x < left + kWindow; ++x) {
          const double va = row_a[x];
          const double vb = row_b[x];
          sa += va;
          sb += vb;
          saa += va * va;
          sbb += vb * vb;
          sab += va * vb;
        }
      }
      const double variance_a = std::max(0.0, saa / kCells - (sa / kCells) * (sa / kCells));
      const double variance_b = std::max(0.0, sbb / kCells - (sb / kCells) * (sb / kCells));
      const double deviation_a = std::sqrt(variance_a);
      const double deviation_b = std::sqrt(variance_b);
      if (deviation_a >= kFineContrast && deviation_b >= kFineContrast) {
        const double covariance = sab / kCells - (sa / kCells) * (sb / kCells);
        if (covariance < kFineCorrelation * deviation_a * deviation_b) return false;
      } else if (std::max(deviation_a, deviation_b) >= kFineClearDetail &&
                 std::min(deviation_a, deviation_b) < kFineFlat) {
        return false;
      }
    }
  }
  return true;
}

// Whether the detail grids of two pages, b laid over a at `offset`, keep their levels
// through one linear tone map: b = gain x a + lift, fitted over every cell the two
// share but the outermost, must hold to kPageLevelTolerance (root mean square) in every
// window of 6 x 6 cells, and on `paper` to kPaperLineTolerance along every row of such
// a window. A re-saved or resized page holds it to a level or two, a darker or paler
// one through its own gain and lift; a card or a picture on the page showing other
// shades, however soft, does not, nor a sheet with one line of other words.
bool page_levels_agree(const DetailLevels& a, const DetailLevels& b, Offset offset, bool paper) {
  constexpr int kSide = static_cast<int>(kLookDetailSide);
  constexpr int kWindow = kSide / 8;
  constexpr int kStep = kWindow / 2;
  constexpr int kMargin = 1;
  const auto [first_x, last_x, first_y, last_y] = window_range(kSide, kMargin, offset);
  const auto at_a = [&](int x, int y) { return int{a[static_cast<std::size_t>(y * kSide + x)]}; };
  const auto at_b = [&](int x, int y) {
    return int{b[static_cast<std::size_t>((y + offset.dy) * kSide + x + offset.dx)]};
  };
  const ToneFit tone = fit_tone(first_x, last_x, first_y, last_y, at_a, at_b);
  if (tone.cells == 0) return true;
  // Each cell's squared residual, worked out once for the rows and windows it lies in,
  // row by row as the rows are held to the map.
  std::array<double, std::size_t{kLookDetailSide} * kLookDetailSide> squares;
  for (int y = first_y; y < last_y; ++y) {
    for (int x = first_x; x < last_x; ++x) {
      const double residual = tone.residual(at_a(x, y), at_b(x, y));
      squares[static_cast<std::size_t>(y * kSide + x)] = residual * residual;
    }
    // On paper each row of a window is held to the map as well: a line of other words
    // changes one row of cells, which the window's other rows would average away.
    if (!paper) continue;
    for (int left = first_x; left + kWindow <= last_x; left += kStep) {
      double sum = 0;
      for (int x = left; x < left + kWindow; ++x) {
        sum += squares[static_cast<std::size_t>(y * kSide + x)];
      }
      if (sum > kPaperLineTolerance * kPaperLineTolerance * kWindow) return false;
    }
  }
  for (int top = first_y; top + kWindow <= last_y; top += kStep) {
    for (int left = first_x; left + kWindow <= last_x; left += kStep) {
      double sum = 0;
      for (int y = top; y < top + kWindow; ++y) {
        for (int x = left; x < left + kWindow; ++x) {
          sum += squares[static_cast<std::size_t>(y * kSide + x)];
        }
      }
      if (sum > kPageLevelTolerance * kPageLevelTolerance * kWindow * kWindow) return false;
    }
  }
  return true;
}

// Whether two pages show the same thing: their levels keep one tone map and their fine
// detail agrees, laid over each other as `levels` are and as they are or moved by a
// fine cell either way; two views of paper, which kept no fine detail, by their levels
// alone. Views that are not both pages have nothing finer to compare: true.
bool pages_agree(const PreparedView& a, const PreparedView& b, const AlignedLevels& levels) {
  const bool both_fine = a.view.fine && b.view.fine;
  if (!both_fine && !(a.paper && b.paper)) return true;
  const Alignment alignment = levels.alignment();
  const DetailLevels& levels_a = levels.first();
  const DetailLevels& levels_b = levels.second();
  // Sheets of paper are laid over each other only as they are: their lines lie a detail
  // cell or so apart, so a cell's move would lay each line over the next, and a document
  // scrolled by a line would pass for itself.
  const int reach = both_fine ? 1 : 0;
  bool levels_agree = false;
  for (int dy = -reach; dy <= reach && !levels_agree; ++dy) {
    for (int dx = -reach; dx <= reach && !levels_agree; ++dx) {
      levels_agree = page_levels_agree(levels_a, levels_b, {dx, dy}, !both_fine);
    }
  }
  if (!levels_agree || !both_fine) return levels_agree;
  // Two fine grids per thread, filled afresh for each pair: kept per view they would
  // cost 147 KB a page for as long as the looks are prepared.
  thread_local FineGrid grid_a;
  thread_local FineGrid grid_b;
  fill_fine_grid(a, grid_a);
  fill_fine_grid(b, grid_b);
  if (alignment == Alignment::kFirstEnlarged) {
    grid_a = centre_enlarged<kFineSide>(grid_a, kCropShare);
  }
  if (alignment == Alignment::kSecondEnlarged) {
    grid_b = centre_enlarged<kFineSide>(grid_b, kCropShare);
  }
  if (fine_windows_agree(grid_a, grid_b, a, b, alignment, {})) return true;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((dx != 0 || dy != 0) && fine_windows_agree(grid_a, grid_b, a, b, alignment, {dx, dy})) {
        return true;
      }
    }
  }
  return false;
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

double colour_of_cell(const LookView& view, std::size_t i) {
  return std::hypot(static_cast<double>(view.blue_difference[i]),
                    static_cast<double>(view.red_difference[i]));
}

double strongest_colour(const LookView& view) {
  double strongest = 0;
  for (std::size_t i = 0; i < view.blue_difference.size(); ++i) {
    strongest = std::max(strongest, colour_of_cell(view, i));
  }
  return strongest;
}

// Whether the mean distance of the two views' coarse cells is within `distance`. The sum
// only grows, and the cells' count is a power of two: a sum past `distance` times the
// count already tells, and most pairs of different pictures tell within a few rows.
bool grey_within(const PreparedView& a, const PreparedView& b, double distance) {
  static_assert(std::has_single_bit(kCoarseCells));
  const double most = distance * kCoarseCells;
  double total = 0;
  for (std::size_t row = 0; row < kLookGreySide; ++row) {
    for (std::size_t i = row * kLookGreySide; i < (row + 1) * kLookGreySide; ++i) {
      total += std::fabs(a.coarse.cells[i] - b.coarse.cells[i]);
    }
    if (total > most) return false;
  }
  return total / kCoarseCells <= distance;
}

// Whether the two views' colours can be one picture's: a copy turned grey (which keeps
// its grey levels), too little colour anywhere to go by, or colour cells that are a
// multiple of each other's (saturation, brightness). Not the same colours at other hues.
// A view is without colour, or without enough to go by, when none of its cells has
// more: a mean over the picture would call a page with one coloured card grey.
bool colours_of_one_picture(const PreparedView& a, const PreparedView& b) {
  const bool a_grey = a.strongest_colour < kColourlessBelow;
  const bool b_grey = b.strongest_colour < kColourlessBelow;
  if (a_grey && b_grey) return true;
  if (a_grey || b_grey) return grey_within(a, b, kGreyCopyDistance);
  if (a.strongest_colour < kCopyColourFloor && b.strongest_colour < kCopyColourFloor) return true;
  double aa = 0, bb = 0, ab = 0;
  for (std::size_t i = 0; i < a.view.blue_difference.size(); ++i) {
    const double blue_a = a.view.blue_difference[i];
    const double red_a = a.view.red_difference[i];
    const double blue_b = b.view.blue_difference[i];
    const double red_b = b.view.red_difference[i];
    aa += blue_a * blue_a + red_a * red_a;
    bb += blue_b * blue_b + red_b * red_b;
    ab += blue_a * blue_b + red_a * red_b;
  }
  return ab >= kCopyColourCorrelation * std::sqrt(aa * bb);
}

PreparedView prepare_view(const LookView& view) {
  PreparedView prepared;
  prepared.view = view;
  prepared.coarse = windowed(coarse_of(view));
  const Coarse& coarse = prepared.coarse.cells;
  prepared.grey_level = mean_of(coarse);
  prepared.grey_deviation = deviation_of(coarse);
  prepared.colour_deviation = colour_deviation(view);
  prepared.colour_strength = colour_strength(view);
  prepared.strongest_colour = strongest_colour(view);
  if (view.fine) {
    prepared.fine_cells.assign(std::size_t{kLookDetailSide} * kLookDetailSide, false);
    for (std::uint16_t cell : view.fine->cells) prepared.fine_cells[cell] = true;
  }
  prepared.paper = !view.fine && is_paper(view);
  prepared.drawn = has_even_ground(view);
  prepared.blocks = view_blocks(coarse, view);
  prepared.strong_structure = prepared.grey_deviation >= kLookMinContrast &&
                              unexplained_share(coarse) >= kStrongStructureShare;
  if (prepared.strong_structure) {
    auto structure = std::make_shared<PreparedView::Structure>();
    structure->as_it_is = windowed(standardised(coarse));
    structure->enlarged =
        windowed(standardised(centre_enlarged<kLookGreySide>(coarse, kCropShare)));
    prepared.structure = std::move(structure);
  }
  return prepared;
}

bool have_contrast(const PreparedView& a, const PreparedView& b) {
  return a.grey_deviation >= kLookMinContrast && b.grey_deviation >= kLookMinContrast;
}

// Weak structures are compared by their levels and colours as they are.
bool levels_and_colours_agree(const PreparedView& a, const PreparedView& b) {
  return structural_similarity(a.coarse, b.coarse) >= kAlikeSimilarity &&
         colour_distance(a.view, b.view) <= kAlikeColourDistance;
}

bool views_alike(const PreparedView& a, const PreparedView& b) {
  if (!have_contrast(a, b)) return false;
  if (a.strong_structure && b.strong_structure) {
    return best_structure_match(a, b).similarity >= kAlikeStructure;
  }
  return levels_and_colours_agree(a, b);
}

bool views_copies(const PreparedView& a, const PreparedView& b) {
  if (!have_contrast(a, b) || !colours_of_one_picture(a, b)) return false;
  if (a.strong_structure && b.strong_structure) {
    const StructureMatch match = best_structure_match(a, b);
    if (match.similarity < kAlikeStructure) return false;
    const AlignedLevels levels(a, b, match.alignment);
    // Both must hold. The pages' test costs nothing for views that are not pages, and
    // sheets of paper alike in structure (dim, softly waved pictures read as paper
    // among them) part on their levels far more often than on a region: it comes first.
    return pages_agree(a, b, levels) && regions_agree(a, b, levels);
  }
  if (!levels_and_colours_agree(a, b)) return false;
  const AlignedLevels levels(a, b, Alignment::kAsTheyAre);
  return regions_agree(a, b, levels) && pages_agree(a, b, levels);
}

bool views_the_same(const PreparedView& a, const PreparedView& b) {
  if (!has_something_to_compare(a) || !has_something_to_compare(b)) return false;
  // The cells' mean distance is at least the distance of their means: most pairs of
  // different dim or flat pictures, whose hashes are all close, part here, without a
  // pass over their cells. (The margin keeps rounding from parting a pair at the limit.)
  if (std::fabs(a.grey_level - b.grey_level) > kSameGreyDistance + 1e-6) return false;
  if (!grey_within(a, b, kSameGreyDistance) ||
      colour_distance(a.view, b.view) > kSameColourDistance) {
    return false;
  }
  const AlignedLevels levels(a, b, Alignment::kAsTheyAre);
  return regions_agree(a, b, levels) && pages_agree(a, b, levels);
}

bool is_page(const PreparedLook& look) {
  return !look.views.empty() && look.views.front().view.fine.has_value();
}

// A photographed sheet is paper inside the desk around it: any of its views counts.
bool is_paper(const PreparedLook& look) {
  return std::any_of(look.views.begin(), look.views.end(),
                     [](const PreparedView& view) { return view.paper; });
}

// Between two pages only views that kept their fine detail decide: the part of a page
// inside its margins, dense with text, may vary in more cells than a view keeps, and
// on its coarse grid alone other words average to the same grey.
template <class Test>
bool some_views(const PreparedLook& a, const PreparedLook& b, Test&& test) {
  const bool pages = is_page(a) && is_page(b);
  const bool sheets = !pages && is_paper(a) && is_paper(b);
  for (const PreparedView& view_a : a.views) {
    for (const PreparedView& view_b : b.views) {
      if (pages && (!view_a.view.fine || !view_b.view.fine)) continue;
      if (sheets && (!view_a.paper || !view_b.paper)) continue;
      if (test(view_a, view_b)) return true;
    }
  }
  return false;
}

}  // namespace

bool has_something_to_compare(const PreparedView& view) {
  return view.grey_deviation >= kLookMinContrast || view.colour_deviation >= kLookMinContrast;
}

PreparedLook prepare_look(const LookSignature& look) {
  PreparedLook prepared;
  for (const LookView& view : look.views) prepared.views.push_back(prepare_view(view));
  return prepared;
}

// A screen, a page or a sheet of paper: what a person reads rather than looks at.
bool is_document(const PreparedLook& look) {
  return is_page(look) || is_paper(look) || (!look.views.empty() && look.views.front().drawn);
}

// Whether the views of two documents that line up best (the least difference over the
// whole) differ by a word (word_difference.h): versions of one document, not copies or
// shots of it. Other pairs of views lie askew, and a word is lost in how much they
// differ everywhere.
bool versions_of_a_document(const PreparedLook& a, const PreparedLook& b) {
  if (!is_document(a) || !is_document(b)) return false;
  std::optional<WordDifference> best;
  for (const PreparedView& view_a : a.views) {
    for (const PreparedView& view_b : b.views) {
      const WordDifference difference = word_difference(view_a.view.grey, view_b.view.grey);
      if (!best || difference.typical < best->typical) best = difference;
    }
  }
  return best->differs;
}

bool looks_alike(const PreparedLook& a, const PreparedLook& b) {
  // Pages are alike only when they show the same words: a scrolled or another page of one
  // app, or the next sheet of a document scanned seconds later, is no other shot of one
  // scene.
  if ((is_page(a) || is_paper(a)) && (is_page(b) || is_paper(b))) return looks_copies(a, b);
  // A screen or a printed page is no shot of a scene: two versions of it a word apart,
  // taken seconds apart, are no burst.
  return some_views(a, b,
                    [](const PreparedView& view_a, const PreparedView& view_b) {
                      return views_alike(view_a, view_b) || views_the_same(view_a, view_b);
                    }) &&
         !versions_of_a_document(a, b);
}

bool looks_copies(const PreparedLook& a, const PreparedLook& b) {
  return some_views(a, b,
                    [](const PreparedView& view_a, const PreparedView& view_b) {
                      return views_copies(view_a, view_b) || views_the_same(view_a, view_b);
                    }) &&
         !versions_of_a_document(a, b);
}

bool looks_the_same(const PreparedLook& a, const PreparedLook& b) {
  return some_views(a, b, views_the_same) && !versions_of_a_document(a, b);
}

bool looks_colourless(const PreparedLook& look) {
  return !look.views.empty() && look.views.front().strongest_colour < kColourlessBelow;
}

bool looks_alike(const LookSignature& a, const LookSignature& b) {
  return looks_alike(prepare_look(a), prepare_look(b));
}

bool looks_copies(const LookSignature& a, const LookSignature& b) {
  return looks_copies(prepare_look(a), prepare_look(b));
}

bool looks_the_same(const LookSignature& a, const LookSignature& b) {
  return looks_the_same(prepare_look(a), prepare_look(b));
}

}  // namespace sorvi::media
