#include "core/places/place_keys.h"

#include <fmt/format.h>

#include "base/text.h"

namespace sorvi::places {

std::string coordinate_key(double lat, double lon) {
  return fmt::format("{:.5f},{:.5f}", lat, lon);
}

std::string normalize_place_key(std::string_view text) {
  const std::string_view trimmed = trim(text);
  std::string collapsed;
  collapsed.reserve(trimmed.size());
  bool in_space = false;
  for (std::size_t pos = 0; pos < trimmed.size();) {
    const std::size_t start = pos;
    const char32_t c = decode_utf8(trimmed, pos);
    if (is_unicode_space(c)) {
      in_space = true;
      continue;
    }
    // The text is trimmed, so a run of white space always has a word on both sides.
    if (in_space) collapsed += ' ';
    in_space = false;
    collapsed.append(trimmed.substr(start, pos - start));
  }
  return to_lower(collapsed);
}

}  // namespace sorvi::places
