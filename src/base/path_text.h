#pragma once
// The one conversion between a file's name as the file system holds it (any bytes but
// NUL) and as the catalogue, the commands and the interface hold it (UTF-8 text).
//
// Names that are valid UTF-8, almost all of them, are their own text. A byte that is
// not part of a valid UTF-8 sequence (a name written as Latin-1 or a Windows code page
// on an old disk: "caf\xE9.jpg") becomes the private-use character U+EF00 + byte
// (U+EF80..U+EFFF), and so does each byte of a character that itself lies in that
// range, so that every byte string has exactly one text and each such text gives its
// bytes back. Screens show those characters as the byte's Windows-1252 character; the
// catalogue keeps them as they are.
//
// Every place that turns a catalogue text into a path it opens, or a path it found on
// disk into a catalogue text, goes through these functions.

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvi {

// The first and last code points that stand for a raw byte.
inline constexpr char32_t kRawByteFirst = 0xEF80;
inline constexpr char32_t kRawByteLast = 0xEFFF;

// The text of any byte string: valid UTF-8 stays as it is, every other byte becomes
// its private-use character (see above).
std::string bytes_text(std::string_view bytes);

// The bytes a text stands for: each private-use character U+EF80..U+EFFF becomes its
// byte, everything else stays. text_bytes(bytes_text(b)) == b for any bytes b.
std::string text_bytes(std::string_view text);

// The path a catalogue text names.
inline std::filesystem::path text_path(std::string_view text) {
  return std::filesystem::path(text_bytes(text));
}

// Paths in this program hold either a catalogue text (made from a row, a command's
// argument, a plan) or the system's own bytes (found on disk). The two functions below
// take either: a path that is valid UTF-8 is taken for a catalogue text already, any
// other for the system's bytes. So a name is read differently from what it is on disk
// only when it is valid UTF-8 and itself holds a character of U+EF80..U+EFFF, which no
// font draws.

// A path's catalogue text.
std::string path_text(const std::filesystem::path& path);

// The path to hand the system.
std::filesystem::path os_path(const std::filesystem::path& path);

}  // namespace sorvi
