#pragma once
// Prefix searches with LIKE ... ESCAPE '\'.

#include <optional>
#include <string>
#include <string_view>

namespace sorvi::db {

// The pattern of a typed prefix: trimmed of white space, backslashes doubled, then "%"
// and "_" escaped with a backslash, and "%" appended, so that every character the user
// typed matches only itself. None when the prefix is blank (no prefix condition).
std::optional<std::string> like_prefix_pattern(std::string_view prefix);

}  // namespace sorvi::db
