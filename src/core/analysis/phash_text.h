#pragma once
// Reading the stored difference hash (`phash`, 16 hexadecimal digits) as a 64-bit
// number. The near-duplicate search and the burst walk read it by two different rules,
// which decide which odd texts still take part.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvi::analysis {

// Near-duplicate rule: the text trimmed of Unicode white space must be exactly 16 bytes
// of hexadecimal digits (either case), or "+" followed by 15.
std::optional<std::uint64_t> read_near_hash(std::string_view text);

// Burst rule, on the untrimmed text: an optional "+", then at least one hexadecimal
// digit (either case, leading zeros allowed), the value at most 2^64 - 1.
std::optional<std::uint64_t> read_burst_hash(std::string_view text);

}  // namespace sorvi::analysis
