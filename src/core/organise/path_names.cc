/*
 * Cuts names to a byte limit without splitting a UTF-8 character; when an extension is present,
 * the stem gives way first.
 */
#include "core/organise/path_names.h"

namespace sorvi::organise {

namespace {
constexpr std::size_t kMaxExtensionBytes = 200;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation_byte(text[end])) --end;
  return text.substr(0, end);
}

std::string folder_name(std::string_view piece) {
  std::string name(utf8_prefix(piece, kMaxNameBytes));
  for (char& c : name) {
    if (c == '\0') c = '_';
  }
  return name;
}

std::string file_name_with_extension(std::string_view stem, std::string_view extension,
                                     std::string_view suffix) {
  const std::string_view ext = utf8_prefix(extension, kMaxExtensionBytes);
  std::string name(utf8_prefix(stem, kMaxNameBytes - ext.size() - suffix.size()));
  name += suffix;
  name += ext;
  // The second call starts from "item", so it cannot come back here again.
  if (name == "." || name == "..") return file_name_with_extension("item", extension, suffix);
  return name;
}

}  // namespace sorvi::organise
