#pragma once
// Names that fit: every folder or file name the file operations make is at most
// kMaxNameBytes bytes long, cut on a character boundary, and never "." or "..".
// Internal to sorvi::organise.

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvi::organise {

inline constexpr std::size_t kMaxNameBytes = 255;

// The longest beginning of the text that has at most `max_bytes` bytes and ends on a
// character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// A folder name from a pattern piece: NUL bytes become "_", cut to fit.
std::string folder_name(std::string_view piece);

// stem + suffix + extension, the stem cut so that the whole fits (an extension longer
// than 200 bytes is cut too); "item" in place of a stem that would make the name "."
// or "..".
std::string file_name_with_extension(std::string_view stem, std::string_view extension,
                                     std::string_view suffix = {});

}  // namespace sorvi::organise
