/*
 * Gives a path its media kind from the extension alone, through a linear search of a fixed table;
 * the file itself is never opened.
 */
#include "core/scan/media_kind.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace sorvi::scan {
namespace {

// Keys stay lower case and without a dot, the form the look-up compares; an entry "JPG" would
// never match.
constexpr auto kExtensions = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"jpg", kPhoto}, {"jpeg", kPhoto}, {"png", kPhoto}, {"gif", kPhoto},  {"webp", kPhoto},
    {"tif", kPhoto}, {"tiff", kPhoto}, {"bmp", kPhoto}, {"heic", kPhoto}, {"heif", kPhoto},
    {"cr2", kPhoto}, {"cr3", kPhoto},  {"nef", kPhoto}, {"arw", kPhoto},  {"dng", kPhoto},
    {"rw2", kPhoto}, {"orf", kPhoto},  {"raf", kPhoto}, {"pef", kPhoto},  {"srw", kPhoto},
    {"3fr", kPhoto}, {"mp4", kVideo},  {"mov", kVideo}, {"avi", kVideo},  {"mkv", kVideo},
    {"m4v", kVideo}, {"3gp", kVideo},  {"mts", kVideo}, {"webm", kVideo}, {"m2ts", kVideo},
});

}  // namespace

std::optional<std::string_view> media_kind_for_path(const std::filesystem::path& path) {
  // Kept in a named variable because dotted refers to the string inside it.
  const std::filesystem::path dotted_extension = path.extension();
  const std::string& dotted = dotted_extension.native();
  // A name ending in a dot, such as "a.", has the extension "." and stops here.
  if (dotted.size() < 2 || !is_valid_utf8(dotted)) return std::nullopt;
  const std::string extension = ascii_lower(std::string_view(dotted).substr(1));
  for (const auto& [known, kind] : kExtensions) {
    if (extension == known) return kind;
  }
  return std::nullopt;
}

}  // namespace sorvi::scan
