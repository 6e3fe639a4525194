#pragma once
// The near-duplicate groups of one component of close hashes, one picture at a time:
// the best copy left keeps the rows left that are copies of it, and the copies turned
// grey of those in colour; then the next best copy left, and so on. The best copies are
// taken in one sorted order (ranks_before), so the rows left are never walked again to
// find the next one, and the rows left are tested against a best copy on several
// threads. When the second look gives its looks, a pair on the strict look is tested
// only when the strict look's floor leaves it together (same_look_index.h), and a pair
// on the look for copies only when the copies' sieve finds it (copy_look_sieve.h): a
// large component of different flat or dark pictures costs about n log n second looks,
// and one of different detailed pictures a pass of the sieve over every pair (several
// times cheaper than a second look) and few second looks; its groups are those of
// testing every pair. The sieve is asked about the next best copies ahead, on several
// threads. Internal to sorvi::analysis.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/analysis/media_row.h"
#include "core/analysis/second_look.h"

namespace sorvi::analysis {

struct RowGroup;

// Whether row `b` is a copy of row `a` (rows prepared in the second look); safe from
// several threads at once. For rows whose hashes do not both have detail it holds only
// where the second look's strict look does.
using CopyTest = std::function<bool(std::size_t a, std::size_t b)>;

// The groups of two rows or more among `members` (ascending row positions, prepared in
// `looks`): members in row order, each group's original (pick_original) to keep; groups
// in no particular order. `has_detail` tells by row position whether a row's hash has
// detail (pairs with one that has none are copies on the strict look alone). The rows
// left are tested against each best copy on up to `threads` threads.
std::vector<RowGroup> best_copy_groups(std::span<const MediaRow> rows,
                                       std::span<const std::size_t> members,
                                       const SecondLook& looks, const CopyTest& copies,
                                       std::span<const std::uint8_t> has_detail,
                                       unsigned threads);

}  // namespace sorvi::analysis
