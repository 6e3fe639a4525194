#pragma once
// Three groupings over media rows, each a list of RowGroup: exact copies (one file
// content hash), near duplicates (one picture and its copies and edits) and bursts
// (photos taken seconds apart, by their own capture times, that look alike).
// Computations over rows the caller loaded, newest first as a rule; they take no lock.
// The near-duplicate and burst groupings link two rows only when a second look at the
// pictures agrees
// (second_look.h): a close hash is where they look, never proof. A burst needs both
// hashes to carry enough detail (hash_has_detail); a near duplicate whose hash has too
// little detail links only on the strict look. They ask the second look only about rows
// that have a close hash to compare, a batch at a time.
//
// Every group has at least two members and the member to keep: the original of exact
// copies and of near duplicates (pick_original), the best shot of a burst (pick_best).
// The three kinds overlap; joined_groups.h joins them into groups a photo stands in once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/analysis/hamming_components.h"
#include "core/analysis/media_row.h"
#include "core/analysis/second_look.h"

namespace sorvi::analysis {

struct RowGroup {
  std::vector<std::size_t> members;  // positions into the rows
  std::size_t best = 0;              // the member to keep
};

inline constexpr std::string_view kExactDuplicate = "exact_duplicate";
inline constexpr std::string_view kNearDuplicate = "near_duplicate";
inline constexpr std::string_view kBurst = "burst";

// Rows with the same file_hash text (byte for byte: case counts, nothing trimmed), for
// every hash shared by two rows or more, the original (pick_original) to keep. Members
// in row order; groups in the order of their first member.
std::vector<RowGroup> exact_duplicate_groups(std::span<const MediaRow> rows);

// At least this many of a hash's 64 bits must differ from the rest for it to count as a
// hash with detail. A flat or smoothly graded picture sets (nearly) no bit, or every
// bit, and all such pictures are then a few bits apart whatever they show.
inline constexpr int kFewestMinorityBits = 4;

// Whether a difference hash has enough detail to link pictures on the usual look.
bool hash_has_detail(std::uint64_t hash);

// The rows whose difference hash reads by the near-duplicate rule (any media type),
// one picture at a time: among the rows linked by hashes at most `threshold` bits
// apart, directly or through others, the best copy left (ranks_before, colour known
// from the second look) keeps the rows that are copies of it (on the strict look when
// either hash lacks detail; two videos must also last about as long), and the copies
// turned grey of those in colour (a greyscale copy keeps the grey levels of the copy it
// was made from, which an edit of the best one changes); then the next best copy of the
// rows left, and so on. So every member of a group is a copy or an edit of the group's
// best copy, never linked through a chain of look-alikes; the hashes only say which rows
// are compared. The member to keep is the group's original (pick_original).
// Every such group of two rows or more counts. Groups come in the order of their first
// row; members in row order. Fails with the second look's failure.
Result<std::vector<RowGroup>> near_duplicate_groups(std::span<const MediaRow> rows,
                                                    std::uint32_t threshold, SecondLook& looks,
                                                    const HammingSearchOptions& search = {});

// The rows the near-duplicate rule compares: the components of two rows or more of rows
// linked by hashes at most `threshold` bits apart, directly or through others, each a
// list of ascending row positions, in the order of their first row.
std::vector<std::vector<std::size_t>> near_duplicate_components(
    std::span<const MediaRow> rows, std::uint32_t threshold,
    const HammingSearchOptions& search = {});

// near_duplicate_groups over the components near_duplicate_components found in the same
// rows at the same threshold, so that a caller that needs them first does not search
// the hashes twice; `threads` as HammingSearchOptions::threads.
Result<std::vector<RowGroup>> near_duplicate_groups_of(
    std::span<const MediaRow> rows, const std::vector<std::vector<std::size_t>>& components,
    SecondLook& looks, unsigned threads = 0);

// Photos with a difference hash and a capture time of their own (shot_time_known: a
// camera model, or a capture time from the picture's metadata, which differs from the
// file's time), sorted stably by capture time text, walked in runs. The time of a file
// without one (a screenshot, a picture made or saved by a program, a copy sent through
// a messenger) tells when the file was written, and a folder of such files written in
// one go is no burst. A run keeps its first member F; with P its last member, the next
// candidate C ends the run when P's or C's time is not RFC 3339, when P and C lie more
// than `max_gap_seconds` apart, or when C is like neither P nor F. C is like another
// shot when both hashes read by the burst rule and have detail, lie at most
// `hash_limit` bits apart, and the two look alike. Every run of three or more is a
// group with its best shot (pick_best), members and groups in time order. Fails with the
// second look's failure.
Result<std::vector<RowGroup>> burst_groups(std::span<const MediaRow> rows,
                                           std::int64_t max_gap_seconds, std::uint32_t hash_limit,
                                           SecondLook& looks);

// The stretches burst_groups walks: the photos it considers, in time order, cut where
// a time is not RFC 3339 or two neighbours lie more than `max_gap_seconds` apart; only
// those of three shots or more, in time order. No run of a burst crosses a stretch.
std::vector<std::vector<std::size_t>> burst_stretches(std::span<const MediaRow> rows,
                                                      std::int64_t max_gap_seconds);

// burst_groups over the stretches burst_stretches found in the same rows, or over some
// of them: the groups of each stretch follow from its own rows alone.
Result<std::vector<RowGroup>> burst_groups_of(std::span<const MediaRow> rows,
                                              const std::vector<std::vector<std::size_t>>& stretches,
                                              std::uint32_t hash_limit, SecondLook& looks);

}  // namespace sorvi::analysis
