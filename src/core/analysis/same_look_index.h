#pragma once
// SameLookIndex: the views of many looks, in the order of the sum of their grey block
// means (media/same_look_floor.h), so that the views the strict look could find the same
// as one view are found by reading a stretch of that order instead of every view. The
// floor's grey part is the mean absolute difference of the grey blocks, which is never
// less than the difference of their sums over their count: a view whose sum lies
// farther from the query's than the floor's limit allows is never the same, and every
// view in the stretch is held to the floor itself. No view the strict look would accept
// is passed over. Internal to sorvi::analysis.
//
// Why a stretch and not a tree: the block means of different dim or flat pictures lie
// about as far apart in every direction but their overall level as the floor's limit
// allows, so a box or a vantage point parts few branches from a query (tried, on 30,000
// shots in the dark: a vantage-point tree read one view in twenty, a k-d tree over the
// block means, or over their sums and differences, one in ten, each at many times the
// cost of a view in a pass, and in all some ten times as long as the pass). The index
// holds the grey block means of eight views side by side, so that their differences
// from the query's are added up eight at a time, and their colour block means apart,
// read only for the few views a pass leaves: some 112 bytes a view.
//
// Const methods from any number of threads; forget() from one thread at a time, none
// other running.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/media/same_look_floor.h"

namespace sorvi::analysis {

class SameLookIndex {
 public:
  struct Entry {
    std::size_t owner;  // whatever the caller counts looks by
    media::ViewBlocks blocks;
  };

  explicit SameLookIndex(std::vector<Entry> entries);

  // Calls found(owner) for every entry whose floor from `query` is within
  // media::kSameFloorLimit: an owner may be found once per view of its own.
  void visit_near(const media::ViewBlocks& query,
                  const std::function<void(std::size_t owner)>& found) const;

  // Drops the entries of every owner gone(owner) tells, so that no later pass reads
  // them; costs a pass over the entries. Not while another thread visits.
  void forget(const std::function<bool(std::size_t owner)>& gone);

  // How many entries are held.
  std::size_t size() const { return owners_.size(); }

 private:
  static constexpr std::size_t kSideBySide = 8;
  // The grey block means of kSideBySide consecutive entries, block by block: all a
  // pass reads of most views.
  struct Stack {
    std::array<std::array<float, kSideBySide>, media::kGreyBlocks> grey;
  };
  struct Colours {
    std::array<float, media::kColourBlocks> blue;
    std::array<float, media::kColourBlocks> red;
  };

  // Adds to `near` the places, counted from the first stack's first column, of the
  // views of `stacks` whose grey blocks' differences from the query's add up to at most
  // `reach`. Compiled for processors with wider vectors too, the copy to use chosen
  // when the program loads: it reads every view of a stretch.
  [[gnu::target_clones("avx2", "default")]] static void grey_near(
      const media::ViewBlocks& query, std::span<const Stack> stacks, float reach,
      std::vector<std::uint32_t>& near);
  // Entry k's block means, at stacks_[k / kSideBySide], column k % kSideBySide.
  media::ViewBlocks blocks_at(std::size_t k) const;
  // Puts entry k's block means in its place.
  void put(std::size_t k, const media::ViewBlocks& blocks);
  // Gives the columns of the last stack that no entry fills grey levels no block mean
  // reaches: beyond the limit from any query.
  void fill_last_stack();

  // By entry, in the order of their grey sums.
  std::vector<double> sums_;
  std::vector<std::size_t> owners_;
  std::vector<Colours> colours_;
  std::vector<Stack> stacks_;
};

}  // namespace sorvi::analysis
