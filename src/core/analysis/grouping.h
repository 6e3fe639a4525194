#pragma once
// Three groupings over media rows, each a list of RowGroup: exact copies (one file
// content hash), near duplicates (difference hashes linked by small distances) and
// bursts (photos taken seconds apart that look alike). Plain computations over rows the
// caller loaded, newest first as a rule: they read nothing else and take no lock.
//
// Every group has at least two members and its best member (pick_best).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/analysis/hamming_components.h"
#include "core/analysis/media_row.h"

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

// The rows whose difference hash reads by the near-duplicate rule, linked when two
// hashes are at most `threshold` bits apart, directly or through other rows (any media
// type). Every component of two rows or more is a group. Groups come in the order of
// their first row; members in row order (so the first member is the component's first
// row).
std::vector<RowGroup> near_duplicate_groups(std::span<const MediaRow> rows,
                                            std::uint32_t threshold,
                                            const HammingSearchOptions& search = {});

// Photos with a difference hash and a capture time, sorted stably by capture time text,
// walked in runs. A run keeps its first member F; with P its last member, the next
// candidate C ends the run when P's or C's time is not RFC 3339, when P and C lie more
// than `max_gap_seconds` apart, or when C's hash lies more than `hash_limit` bits from
// both P's and F's (a hash that does not read by the burst rule is 64 bits from any).
// Every run of three or more is a group, members and groups in time order.
std::vector<RowGroup> burst_groups(std::span<const MediaRow> rows, std::int64_t max_gap_seconds,
                                   std::uint32_t hash_limit);

}  // namespace sorvi::analysis
