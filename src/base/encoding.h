#pragma once
// Byte-to-text encodings and identifiers.

#include <optional>
#include <string>
#include <string_view>

namespace sorvi {

// URL-safe base64 ("-" and "_" in place of "+" and "/") without "=" padding.
std::string base64_url_nopad(std::string_view bytes);
std::optional<std::string> decode_base64_url_nopad(std::string_view text);

// Lower-case hexadecimal digits of the bytes.
std::string hex_lower(std::string_view bytes);

// A random version-4 UUID in its 36-character lower-case text form.
std::string new_uuid_v4();

// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~
// (what a URL's path segment or query value needs).
std::string percent_encode(std::string_view text);

// Decodes %XX escapes; a "%" not followed by two hexadecimal digits, or an escaped
// NUL byte, makes the text unreadable.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace sorvi
