/*
 * Turns hash text into a number through one digit loop: the near rule trims and checks the length,
 * then hands over to the burst rule.
 */
#include "core/analysis/phash_text.h"

#include "base/text.h"

namespace sorvi::analysis {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::uint64_t> read_burst_hash(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hex_digit(c);
    // Tested before the shift, which would push out the top digit: sixteen F digits pass and a
    // seventeenth fails, while leading zeros use up no room.
    if (digit < 0 || value > (UINT64_MAX >> 4)) return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return value;
}

std::optional<std::uint64_t> read_near_hash(std::string_view text) {
  text = trim(text);
  if (text.size() != 16) return std::nullopt;
  return read_burst_hash(text);
}

}  // namespace sorvi::analysis
