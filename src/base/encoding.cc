/*
 * Converts bytes to and from text by way of GLib and libuuid. Text that GLib allocates is held in
 * a pointer that releases it with g_free, and is copied into a std::string before that happens.
 * The decoders answer nullopt for text they refuse.
 */
#include "base/encoding.h"

#include <memory>

#include <glib.h>
#include <uuid/uuid.h>

namespace sorvi {

namespace {

using GString = std::unique_ptr<gchar, decltype(&g_free)>;

}  // namespace

std::string base64_url_nopad(std::string_view bytes) {
  GString encoded(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()),
                  &g_free);
  std::string text(encoded.get());
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

std::optional<std::string> decode_base64_url_nopad(std::string_view text) {
  // Four characters carry three bytes and a tail of two or three carries one or two; a single
  // leftover character holds only 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string standard(text);
  for (char& c : standard) {
    if (c == '-') {
      c = '+';
    } else if (c == '_') {
      c = '/';
    } else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      // The standard '+', '/' and '=' end here too, so padded text is refused.
      return std::nullopt;
    }
  }
  // Puts the padding back: 6 characters get (4 - 2) % 4 = 2 signs, 8 get (4 - 0) % 4 = 0.
  standard.append((4 - standard.size() % 4) % 4, '=');
  gsize length = 0;
  GString decoded(reinterpret_cast<gchar*>(g_base64_decode(standard.c_str(), &length)), &g_free);
  // Built with the length, as decoded bytes may include NUL.
  return std::string(decoded.get(), length);
}

std::string hex_lower(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

std::string new_uuid_v4() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  char text[37];
  uuid_unparse_lower(uuid, text);
  return text;
}

std::string percent_encode(std::string_view text) {
  // GLib wants a NUL-terminated string, which a view need not be.
  const std::string owned(text);
  GString escaped(g_uri_escape_string(owned.c_str(), nullptr, FALSE), &g_free);
  return std::string(escaped.get());
}

std::optional<std::string> percent_decode(std::string_view text) {
  // g_uri_unescape_segment refuses bad escapes and an escaped NUL.
  GString decoded(g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr),
                  &g_free);
  if (!decoded) return std::nullopt;
  return std::string(decoded.get());
}

}  // namespace sorvi
