// The largest local difference of two grey grids: a word's window that differs far more
// than the whole parts them; noise everywhere, a tone map, a change in a status bar's
// strip or one too faint to read does not.
#include "core/media/word_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>

namespace sorvi::media {
namespace {

constexpr int kSide = static_cast<int>(kLookDetailSide);

// A page: lines of text (rows of dark and light cells) on white.
GreyGrid page_grid() {
  GreyGrid grid{};
  std::mt19937 random(5);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool text_row = y % 2 == 1 && x >= 4 && x < kSide - 4;
      grid[static_cast<std::size_t>(y * kSide + x)] =
          static_cast<std::uint8_t>(text_row ? 150 + random() % 60 : 250);
    }
  }
  return grid;
}

using Edit = std::function<void(GreyGrid&)>;

void change_cells(GreyGrid& grid, int y, int first_x, int count, int by) {
  for (int x = first_x; x < first_x + count; ++x) {
    auto& level = grid[static_cast<std::size_t>(y * kSide + x)];
    level = static_cast<std::uint8_t>(std::clamp(level + by, 0, 255));
  }
}

TEST(WordDifference, OnlyAWordsWindowThatStandsOutPartsTwoGrids) {
  std::mt19937 random(9);
  const struct {
    const char* name;
    Edit edit;
    bool differs;
  } cases[] = {
      {"a word of three cells darker", [](GreyGrid& g) { change_cells(g, 21, 10, 3, -12); },
       true},
      {"a word of two cells on the last line",
       [](GreyGrid& g) { change_cells(g, kSide - 1, 30, 2, -20); }, true},
      {"unchanged", [](GreyGrid&) {}, false},
      {"noise of a level or two everywhere",
       [&](GreyGrid& g) {
         for (auto& level : g) level = static_cast<std::uint8_t>(std::max(0, level - static_cast<int>(random() % 3)));
       },
       false},
      {"darker through one tone map",
       [](GreyGrid& g) {
         for (auto& level : g) level = static_cast<std::uint8_t>(level * 0.8 + 10);
       },
       false},
      {"a status bar's clock changed", [](GreyGrid& g) { change_cells(g, 1, 2, 4, -60); },
       false},
      {"a change too faint to read", [](GreyGrid& g) { change_cells(g, 21, 10, 3, -2); },
       false},
  };
  const GreyGrid page = page_grid();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GreyGrid other = page;
    c.edit(other);
    EXPECT_EQ(word_difference(page, other).differs, c.differs);
    EXPECT_EQ(word_difference(other, page).differs, c.differs);
  }
}

}  // namespace
}  // namespace sorvi::media
