#pragma once
// The groups a user reviews: exact copies, near duplicates and bursts joined so that a
// photo stands in one group only, each with one keeper by one order and a confidence
// that follows how alike its members are.
//
// The three groupings (grouping.h) overlap: two identical files are an exact group and
// part of the near-duplicate group of their picture, and the shots of a burst may be
// near duplicates of each other or have edits of their own. Groups that share a row are
// joined into one. Within it, files show one picture when they are identical, or when
// they look like copies and their times say so: a copy that lost its capture time, or
// one of the same capture time written well after it (an edit made with the camera's
// metadata), shows the picture of the file it was made from, while files of other
// capture times, or of one second written together, are other shots. The group is a
// burst when a burst is among its groups and it shows three pictures or more (a photo
// with its edits is no burst), exact copies when its members are all one file's
// content, else near duplicates. The keeper is the best of the pictures' originals
// (quality.h, pick_keeper), so the camera's file is kept over its edits and copies and
// the best shot over the other shots, whatever kinds of group met. A picture belongs to
// one moment: a near-duplicate group with rows in two bursts would join different
// moments into one group, and is left out (its rows stay in their bursts).
//
// Plain computations over rows the caller loaded; they take no lock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/analysis/grouping.h"
#include "core/analysis/media_row.h"
#include "core/analysis/second_look.h"

namespace sorvi::analysis {

// How alike a group's members are: by the largest difference, in bits, between the
// keeper's difference hash and a member's (identical files differ by none).
enum class Confidence { kHigh, kMedium, kLow };

inline constexpr std::uint32_t kHighConfidenceBits = 4;
inline constexpr std::uint32_t kMediumConfidenceBits = 10;

// "high", "medium" or "low".
std::string_view confidence_text(Confidence confidence);

struct JoinedGroup {
  std::vector<std::size_t> members;  // positions into the rows
  std::size_t keeper = 0;
  std::string_view reason;  // kExactDuplicate, kNearDuplicate or kBurst
  Confidence confidence = Confidence::kHigh;
  // The row that places it among the groups of its kind: its first member, or for a
  // burst the first shot of its first burst (bursts come in the time order of those).
  std::size_t order_row = 0;
};

// The three groupings as one list: the groups of exact copies first, then those of near
// duplicates, each kind by its first row, then bursts in the order of their first
// shots. Members of a burst in time order, of the others in row order. The second look tells which members lost their colour;
// the rows of the groups are prepared a batch at a time. Fails with the second look's
// failure.
Result<std::vector<JoinedGroup>> join_groups(std::span<const MediaRow> rows,
                                             const std::vector<RowGroup>& exact,
                                             const std::vector<RowGroup>& near,
                                             const std::vector<RowGroup>& bursts,
                                             SecondLook& looks);

}  // namespace sorvi::analysis
