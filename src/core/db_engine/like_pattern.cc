/*
 * Escapes typed text for LIKE in one pass, so added backslashes are not escaped again.
 */
#include "core/db_engine/like_pattern.h"

#include "base/text.h"

namespace sorvi::db {

std::optional<std::string> like_prefix_pattern(std::string_view prefix) {
  const std::string_view trimmed = trim(prefix);
  if (trimmed.empty()) return std::nullopt;
  std::string pattern;
  for (char c : trimmed) {
    // Typed a_1 becomes a\_1%.
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

}  // namespace sorvi::db
