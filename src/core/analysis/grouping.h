#pragma once
// Three groupings over media rows, each a list of RowGroup: exact copies (one file
// content hash), near duplicates (difference hashes linked by small distances) and
// bursts (photos taken seconds apart that look alike). Computations over rows the
// caller loaded, newest first as a rule; they take no lock. The near-duplicate and
// burst groupings link two rows only when a second look at the pictures agrees
// (second_look.h): a close hash is where they look, never proof. A burst needs both
// hashes to carry enough detail (hash_has_detail); a near duplicate whose hash has too
// little detail links only on the strict look. They ask the second look only about rows
// that have a close hash to compare, a batch at a time.
//
// Every group has at least two members and its best member (pick_best).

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
  std::size_t best = 0;              // the member pick_best chooses
};

inline constexpr std::string_view kExactDuplicate = "exact_duplicate";
inline constexpr std::string_view kNearDuplicate = "near_duplicate";
inline constexpr std::string_view kBurst = "burst";

// Rows with the same file_hash text (byte for byte: case counts, nothing trimmed), for
// every hash shared by two rows or more. Members in row order; groups in the order of
// their first member.
std::vector<RowGroup> exact_duplicate_groups(std::span<const MediaRow> rows);

// At least this many of a hash's 64 bits must differ from the rest for it to count as a
// hash with detail. A flat or smoothly graded picture sets (nearly) no bit, or every
// bit, and all such pictures are then a few bits apart whatever they show.
inline constexpr int kFewestMinorityBits = 4;

// Whether a difference hash has enough detail to link pictures on the usual look.
bool hash_has_detail(std::uint64_t hash);

// The rows whose difference hash reads by the near-duplicate rule, linked when two
// hashes are at most `threshold` bits apart and the two rows look alike (on the strict
// look when either hash lacks detail), directly or through other rows (any media
// type). Every component of two rows or more is a group. Groups come in the order of
// their first row; members in row order. Fails with the second look's failure.
Result<std::vector<RowGroup>> near_duplicate_groups(std::span<const MediaRow> rows,
                                                    std::uint32_t threshold, SecondLook& looks,
                                                    const HammingSearchOptions& search = {});

// Photos with a difference hash and a capture time, sorted stably by capture time text,
// walked in runs. A run keeps its first member F; with P its last member, the next
// candidate C ends the run when P's or C's time is not RFC 3339, when P and C lie more
// than `max_gap_seconds` apart, or when C is like neither P nor F. C is like another
// shot when both hashes read by the burst rule and have detail, lie at most
// `hash_limit` bits apart, and the two look alike. Every run of three or more is a
// group, members and groups in time order. Fails with the second look's failure.
Result<std::vector<RowGroup>> burst_groups(std::span<const MediaRow> rows,
                                           std::int64_t max_gap_seconds, std::uint32_t hash_limit,
                                           SecondLook& looks);

}  // namespace sorvi::analysis
