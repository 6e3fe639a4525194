#pragma once
// A second look for benchmarks, with every look in memory: a row looks as its picture
// does.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/analysis/second_look.h"
#include "core/media/look_comparison.h"

namespace sorvi::bench {

// Looks by picture, `picture_of` by row. Safe from several threads at once.
class LooksInMemory final : public analysis::SecondLook {
 public:
  LooksInMemory(std::vector<media::PreparedLook> looks, std::vector<std::uint32_t> picture_of)
      : looks_(std::move(looks)), picture_of_(std::move(picture_of)) {}
  Status prepare(std::span<const std::size_t>) override { return {}; }
  bool colourless(std::size_t row) const override {
    return media::looks_colourless(looks_[picture_of_[row]]);
  }
  bool gives_looks() const override { return true; }
  const media::PreparedLook* look(std::size_t row) const override {
    return &looks_[picture_of_[row]];
  }
  bool alike(std::size_t a, std::size_t b, analysis::Scrutiny scrutiny) const override {
    const media::PreparedLook& look_a = looks_[picture_of_[a]];
    const media::PreparedLook& look_b = looks_[picture_of_[b]];
    switch (scrutiny) {
      case analysis::Scrutiny::kUsual:
        return media::looks_alike(look_a, look_b);
      case analysis::Scrutiny::kCopy:
        return media::looks_copies(look_a, look_b);
      case analysis::Scrutiny::kStrict:
        return media::looks_the_same(look_a, look_b);
    }
    return false;
  }

 private:
  std::vector<media::PreparedLook> looks_;
  std::vector<std::uint32_t> picture_of_;
};

}  // namespace sorvi::bench
