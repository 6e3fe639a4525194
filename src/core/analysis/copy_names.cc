/*
 * Judges a path by its text alone, through three independent tests of which one hit is enough. The
 * word test runs over the whole path, folders included, while the two number tests look only at
 * what follows the last slash, so a bracketed number in a folder's name counts for nothing.
 */
#include "core/analysis/copy_names.h"

#include <array>
#include <cctype>
#include <string>

namespace sorvi::analysis {
namespace {

// Entries must be lower case and letters only, because they are compared whole with lowered runs
// of letters.
constexpr std::array<std::string_view, 12> kCopyWords = {
    "copy",   "copies", "kopie", "backup",     "backups", "edit",
    "edited", "edits",  "export", "exports",   "exported", "bearbeitet"};

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool has_copy_word(std::string_view path) {
  for (std::size_t at = 0; at < path.size();) {
    if (!is_letter(path[at])) {
      ++at;
      continue;
    }
    std::string word;
    for (; at < path.size() && is_letter(path[at]); ++at) {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(path[at]))));
    }
    for (std::string_view copy_word : kCopyWords) {
      if (word == copy_word) return true;
    }
  }
  return false;
}

// "name (2).ext", "name(12)": one to three digits in brackets at the end of the file
// name without its extension. A year in brackets, "Holiday (2019).jpg", is no copy.
bool has_bracketed_number(std::string_view path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) {
    name = name.substr(0, dot);
  }
  if (name.size() < 3 || name.back() != ')') return false;
  std::size_t at = name.size() - 1;
  std::size_t digits = 0;
  while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) {
    --at;
    ++digits;
  }
  // For "name(12)" the loop stops at index 5 with two digits, and index 4 holds the bracket;
  // "(2019)" counts four digits and fails.
  return digits >= 1 && digits <= 3 && at >= 1 && name[at - 1] == '(';
}

// "IMG_E1234.JPG": the name a phone gives the edited version of "IMG_1234.JPG".
bool is_phone_edit_name(std::string_view path) {
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  constexpr std::string_view kPrefix = "IMG_E";
  if (name.size() <= kPrefix.size() || !name.starts_with(kPrefix)) return false;
  std::size_t digits = 0;
  while (kPrefix.size() + digits < name.size() &&
         std::isdigit(static_cast<unsigned char>(name[kPrefix.size() + digits]))) {
    ++digits;
  }
  const std::size_t end = kPrefix.size() + digits;
  // The digits must reach the end or a dot, so "IMG_E12a.JPG" fails at the "a".
  return digits >= 1 && (end == name.size() || name[end] == '.');
}

}  // namespace

bool path_marks_copy(std::string_view path) {
  return has_copy_word(path) || has_bracketed_number(path) || is_phone_edit_name(path);
}

}  // namespace sorvi::analysis
