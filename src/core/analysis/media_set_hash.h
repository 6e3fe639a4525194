#pragma once
// Stable ids for sets of media: the same members give the same id whatever their order.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sorvi::analysis {

// SipHash-1-3 with two zero keys over the ids sorted ascending, each as its 8 bytes in
// little-endian order, one after the other.
std::uint64_t media_set_hash(std::span<const std::int64_t> ids);

// `prefix` followed by media_set_hash of `ids` as 16 lower-case hexadecimal digits
// ("trip:8acb65135d8f2da1").
std::string media_set_id(std::string_view prefix, std::span<const std::int64_t> ids);

}  // namespace sorvi::analysis
