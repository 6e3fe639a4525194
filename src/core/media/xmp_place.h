#pragma once
// City and country names that photo tools write into the XMP packet embedded in a file
// (Photoshop and IPTC Core properties), found without an XML parser: the start of the
// file is read as text and searched with six case-insensitive patterns, in order:
//   photoshop:City="…"   <photoshop:City>…</photoshop:City>   Iptc4xmpCore:City="…"
//   photoshop:Country="…"  <photoshop:Country>…</photoshop:Country>
//   Iptc4xmpCore:CountryName="…"
// Each pattern's first match only is looked at; its value (2 to 128 characters) is
// trimmed, and skipped when shorter than 2 bytes or "unknown" in any letter case. The
// first accepted value of each field wins. No XML entity is decoded.
//
// Only the first kXmpReadLimit bytes are searched, and only when they hold one of the
// markers "photoshop:", "Iptc4xmpCore" or "<x:xmpmeta" (exact case). Nothing is ever
// reported: unreadable, short or plain files give no names. Safe from any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "records/media_item.h"

namespace sorvi::media {

inline constexpr std::size_t kXmpReadLimit = 786'432;  // 768 KiB

struct XmpPlace {
  std::optional<std::string> city;
  std::optional<std::string> country;

  friend bool operator==(const XmpPlace&, const XmpPlace&) = default;
};

// Reads the first kXmpReadLimit bytes of the file with one read request.
XmpPlace read_xmp_place(const std::filesystem::path& path);

// Searches bytes already read (at most their first kXmpReadLimit are looked at).
XmpPlace find_xmp_place(std::string_view bytes);

// Fills the record's place_city and place_country with the new values, trimmed, where
// the record's field is absent or blank and the new value is present and not blank.
void apply_xmp_place(MediaItem& item, const std::optional<std::string>& city,
                     const std::optional<std::string>& country);

}  // namespace sorvi::media
