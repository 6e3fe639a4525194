#include "base/path_text.h"

#include <algorithm>

#include "base/text.h"

namespace sorvi {

namespace {

// The length of the valid UTF-8 character at `pos`, or 0 when the bytes there are none.
std::size_t valid_char_length(std::string_view text, std::size_t pos) {
  std::size_t next = pos;
  const char32_t c = decode_utf8(text, next);
  // decode_utf8 gives U+FFFD after one byte for invalid input; a real U+FFFD is three.
  if (c == 0xFFFD && next - pos == 1) return 0;
  return next - pos;
}

}  // namespace

std::string bytes_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t length = valid_char_length(bytes, pos);
    std::size_t next = pos;
    const char32_t c = length ? decode_utf8(bytes, next) : 0;
    if (length && (c < kRawByteFirst || c > kRawByteLast)) {
      text.append(bytes.substr(pos, length));
      pos += length;
      continue;
    }
    // An invalid byte, or the bytes of a character that would read as one.
    const std::size_t count = length ? length : 1;
    for (std::size_t i = 0; i < count; ++i) {
      append_utf8(text, 0xEF00 + static_cast<unsigned char>(bytes[pos + i]));
    }
    pos += count;
  }
  return text;
}

std::string text_bytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = valid_char_length(text, pos);
    std::size_t next = pos;
    const char32_t c = length ? decode_utf8(text, next) : 0;
    if (length && c >= kRawByteFirst && c <= kRawByteLast) {
      bytes.push_back(static_cast<char>(c - 0xEF00));
    } else {
      bytes.append(text.substr(pos, length ? length : 1));
    }
    pos += length ? length : 1;
  }
  return bytes;
}

std::string path_text(const std::filesystem::path& path) {
  if (is_valid_utf8(path.native())) return path.native();
  return bytes_text(path.native());
}

std::filesystem::path os_path(const std::filesystem::path& path) {
  // ASCII holds no character that stands for a byte: it is its own bytes.
  const bool ascii = std::ranges::all_of(
      path.native(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || !is_valid_utf8(path.native())) return path;
  return text_path(path.native());
}

}  // namespace sorvi
