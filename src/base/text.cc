/*
 * Checks, decodes and rewrites UTF-8 text. valid_sequence_length alone decides what counts as a
 * character; is_valid_utf8 asks it directly, while trim, lossy_utf8 and debug_quote reach it
 * through decode_utf8, so they agree on where characters begin. An invalid byte is stepped over
 * singly, which keeps the decoding loops moving forward on any input. The functions share no
 * mutable state.
 */
#include "base/text.h"

#include <memory>

#include <glib.h>

#include "base/path_text.h"

namespace sorvi {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of a valid UTF-8 sequence starting at `pos`, or 0 when it is not valid.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // pos must lie inside the text; the callers' loops test that first.
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t length;
  // The second byte's allowed range. Narrowing it for four lead bytes is enough to refuse the bad
  // forms: E0 80 80 fails because 0x80 is below 0xA0.
  unsigned char min_second = 0x80, max_second = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) min_second = 0xA0;  // overlong
    if (lead == 0xED) max_second = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;  // overlong
    if (lead == 0xF4) max_second = 0x8F;  // beyond U+10FFFF
  } else {
    // Continuation bytes standing alone, C0 and C1 (which could only begin overlong forms) and F5
    // upwards.
    return 0;
  }
  // Has to precede the reads below; a character cut off by the end of the text counts as invalid.
  if (pos + length > text.size()) return 0;
  if (byte(pos + 1) < min_second || byte(pos + 1) > max_second) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Moves pos past what it read, so callers loop without adding to it. A lone E9 gives U+FFFD and
// moves pos by one, while a U+FFFD really present in the text moves it by three; that step is the
// only way to tell them apart.
char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const std::size_t length = valid_sequence_length(text, pos);
  if (length == 0) {
    ++pos;
    return kReplacement;
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  char32_t c;
  switch (length) {
    case 1: c = byte(0); break;
    // The lead byte gives the high bits and each later byte six more: C3 A9 is (0x03 << 6) | 0x29
    // = 0xE9.
    case 2: c = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F); break;
    case 3: c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F); break;
    default:
      c = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
          (byte(3) & 0x3F);
  }
  pos += length;
  return c;
}

// Expects a valid code point and does not check it: a surrogate would come out as three bytes that
// is_valid_utf8 refuses.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The result is a view into the caller's text and lives only as long as that does.
std::string_view trim(std::string_view text) {
  // Most texts start and end with a character that is no blank, and a byte below 0x80
  // is always a whole character: those are kept whole without decoding them.
  const auto kept = [](char byte) {
    const auto c = static_cast<unsigned char>(byte);
    return c < 0x80 && !is_unicode_space(c);
  };
  if (!text.empty() && kept(text.front()) && kept(text.back())) return text;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_unicode_space(decode_utf8(text, next))) break;
    begin = next;
  }
  // UTF-8 is decoded forwards, so the end is found by remembering where the last non-blank
  // character stopped: for "a b " it stays at 3 while pos runs on to 4. When everything is blank,
  // begin is already at the end and the result is empty.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    if (!is_unicode_space(decode_utf8(text, pos))) end = pos;
  }
  return text.substr(begin, end - begin);
}

std::string to_lower(std::string_view text) {
  // g_utf8_strdown requires valid UTF-8, so invalid bytes are replaced first.
  const std::string valid = lossy_utf8(text);
  // GLib allocates the result; the deleter frees it with g_free even if building the std::string
  // throws.
  std::unique_ptr<gchar, decltype(&g_free)> lowered(
      g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size())), &g_free);
  return std::string(lowered.get());
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  // ASCII lowering keeps the length, so differing sizes settle it without making two copies. Bytes
  // beyond ASCII must match exactly.
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = valid_sequence_length(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string lossy_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // Each replaced byte grows from one to three, so the extra 8 covers four of them; beyond that
  // the string reallocates.
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) append_utf8(out, decode_utf8(text, pos));
  return out;
}

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = decode_utf8(text, pos);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          constexpr char kHex[] = "0123456789abcdef";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xF];
          out += '}';
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

std::string display_path(const std::filesystem::path& path) { return path_text(path); }

std::string quoted_path(const std::filesystem::path& path) {
  return debug_quote(display_path(path));
}

std::string_view last_path_component(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  // A path that ends in a slash gives an empty view: "a/b/" has nothing after its last slash.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace sorvi
