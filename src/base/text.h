#pragma once
// Text helpers shared by the whole core. Texts are UTF-8 byte strings.

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvi {

// True for the characters with the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// The text without leading and trailing Unicode white space. The view points into
// `text` and lives as long as it does.
std::string_view trim(std::string_view text);

// True when nothing but Unicode white space is left.
inline bool is_blank(std::string_view text) { return trim(text).empty(); }

// Full Unicode lower-casing (special casings and the Greek final sigma included).
// Invalid UTF-8 is first replaced as by `lossy_utf8`.
std::string to_lower(std::string_view text);

// Lower-cases the ASCII letters A to Z only, as SQL's lower() and NOCASE do.
std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);

bool is_valid_utf8(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

// The "debug" form of a text: between double quotes, with backslash, double quote and
// control characters escaped by a backslash ("a\"b" for a"b).
std::string debug_quote(std::string_view text);

// A path as shown in messages: its catalogue text (base/path_text.h), so a message
// names a file as every screen does.
std::string display_path(const std::filesystem::path& path);

// A path in its quoted form: the debug form of its displayed text.
std::string quoted_path(const std::filesystem::path& path);

// What follows the last "/" of a path's text, or the whole text without one: a file's
// name as the catalogue keeps it. A view into `path`.
std::string_view last_path_component(std::string_view path);

// Decodes one UTF-8 character at `pos`; advances `pos`. Returns U+FFFD and advances
// one byte when the bytes there are not valid UTF-8.
char32_t decode_utf8(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);

}  // namespace sorvi
