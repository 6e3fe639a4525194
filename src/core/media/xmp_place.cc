#include "core/media/xmp_place.h"

#include <memory>
#include <span>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fmt/format.h>
#include <pcre2.h>
#include <unistd.h>

#include "base/panic.h"
#include "base/text.h"
#include "core/system/file_bytes.h"

namespace sorvi::media {
namespace {

constexpr std::size_t kShortestUsefulRead = 80;
constexpr std::string_view kMarkers[] = {"photoshop:", "Iptc4xmpCore", "<x:xmpmeta"};

// A match spans its literal start (under 30 bytes), at most 128 characters of at most 4
// bytes each and its closing delimiter (under 25 bytes): well inside this window.
constexpr std::size_t kMatchWindowBytes = 1024;

enum class Field { kCity, kCountry };

struct PatternSource {
  std::string_view pattern;
  Field field;
};

constexpr PatternSource kPatterns[] = {
    {R"re((?i)photoshop:City="([^"]{2,128})")re", Field::kCity},
    {R"re((?i)<photoshop:City>([^<]{2,128})</photoshop:City>)re", Field::kCity},
    {R"re((?i)Iptc4xmpCore:City="([^"]{2,128})")re", Field::kCity},
    {R"re((?i)photoshop:Country="([^"]{2,128})")re", Field::kCountry},
    {R"re((?i)<photoshop:Country>([^<]{2,128})</photoshop:Country>)re", Field::kCountry},
    {R"re((?i)Iptc4xmpCore:CountryName="([^"]{2,128})")re", Field::kCountry},
};

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

Code compile(std::string_view pattern, std::uint32_t options) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                          &error, &offset, nullptr));
  if (!code) panic(fmt::format("XMP place pattern {} does not compile", pattern));
  // Without JIT (an unsupported CPU) the interpreter gives the same matches, slower.
  pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  return code;
}

MatchData match_data_for(const Code& code) {
  MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!data) panic("out of memory for an XMP match");
  return data;
}

// The patterns, compiled once per process on first use and then only read, which PCRE2
// allows from any number of threads.
//
// Turning the whole 768 KiB into valid UTF-8 before searching costs more than all the
// rest of the work on a photo, so each pattern is run in two steps with the same
// result: its literal start (the text before its first group, caseless as in the
// pattern) is searched in the raw bytes, where invalid UTF-8 cannot be part of it; at
// each place found, in order, the whole pattern is tried, anchored, on the next
// kMatchWindowBytes made valid. The first place where it matches is the pattern's
// leftmost match in the whole text.
class PlacePatterns {
 public:
  struct Compiled {
    Code start;     // literal start, caseless, over raw bytes
    Code anchored;  // whole pattern, anchored, over valid UTF-8
    Field field;
  };

  PlacePatterns() {
    for (const PatternSource& source : kPatterns) {
      const std::string_view body = source.pattern.substr(4);  // after "(?i)"
      const std::string_view literal = body.substr(0, body.find('('));
      patterns_.push_back(
          {compile(literal, PCRE2_LITERAL | PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF),
           compile(source.pattern, PCRE2_UTF | PCRE2_ANCHORED), source.field});
    }
  }

  std::span<const Compiled> all() const { return patterns_; }

 private:
  std::vector<Compiled> patterns_;
};

const PlacePatterns& place_regexes() {
  static const PlacePatterns patterns;
  return patterns;
}

// Group 1 of the pattern's leftmost match in the text the raw bytes convert to.
std::optional<std::string> first_capture(const PlacePatterns::Compiled& pattern,
                                         std::string_view bytes) {
  MatchData starts = match_data_for(pattern.start);
  MatchData match = match_data_for(pattern.anchored);
  const auto raw = reinterpret_cast<PCRE2_SPTR>(bytes.data());
  for (PCRE2_SIZE from = 0;
       pcre2_match(pattern.start.get(), raw, bytes.size(), from, 0, starts.get(), nullptr) > 0;) {
    const PCRE2_SIZE at = pcre2_get_ovector_pointer(starts.get())[0];
    const std::string window = lossy_utf8(bytes.substr(at, kMatchWindowBytes));
    const int found =
        pcre2_match(pattern.anchored.get(), reinterpret_cast<PCRE2_SPTR>(window.data()),
                    window.size(), 0, PCRE2_NO_UTF_CHECK, match.get(), nullptr);
    // A match-time limit hit on a hostile file counts as no match here.
    if (found >= 2) {
      const PCRE2_SIZE* group = pcre2_get_ovector_pointer(match.get());
      return window.substr(group[2], group[3] - group[2]);
    }
    from = at + 1;
  }
  return std::nullopt;
}

bool has_marker(std::string_view bytes) {
  for (std::string_view marker : kMarkers) {
    if (bytes.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

XmpPlace find_xmp_place(std::string_view bytes) {
  bytes = bytes.substr(0, kXmpReadLimit);
  if (bytes.size() < kShortestUsefulRead || !has_marker(bytes)) return {};

  XmpPlace place;
  for (const PlacePatterns::Compiled& pattern : place_regexes().all()) {
    auto& field = pattern.field == Field::kCity ? place.city : place.country;
    if (field) continue;  // a set field keeps its value; later patterns cannot change it
    const auto captured = first_capture(pattern, bytes);
    if (!captured) continue;
    const std::string_view value = trim(*captured);
    if (value.size() < 2 || ascii_iequals(value, "unknown")) continue;
    field = std::string(value);
  }
  return place;
}

XmpPlace read_xmp_place(const std::filesystem::path& path) {
  auto file = system::open_for_reading(path);
  if (!file) return {};
  std::vector<char> buffer(kXmpReadLimit);
  const ssize_t got = ::read(file->get(), buffer.data(), buffer.size());
  if (got < 0) return {};
  return find_xmp_place({buffer.data(), static_cast<std::size_t>(got)});
}

void apply_xmp_place(MediaItem& item, const std::optional<std::string>& city,
                     const std::optional<std::string>& country) {
  const auto fill = [](std::optional<std::string>& field, const std::optional<std::string>& value) {
    if ((!field || is_blank(*field)) && value && !is_blank(*value))
      field = std::string(trim(*value));
  };
  fill(item.place_city, city);
  fill(item.place_country, country);
}

}  // namespace sorvi::media
