#include "core/media/xmp_place.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/panic.h"
#include "base/text.h"
#include "core/media/file_bytes.h"

namespace sorvi::media {
namespace {

constexpr std::size_t kShortestUsefulRead = 80;
constexpr std::string_view kMarkers[] = {"photoshop:", "Iptc4xmpCore", "<x:xmpmeta"};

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

// The six compiled patterns: built once per process on first use, then only read, which
// PCRE2 allows from any number of threads.
class PlacePatterns {
 public:
  struct Compiled {
    std::unique_ptr<pcre2_code, CodeFree> code;
    Field field;
    bool jit;
  };

  PlacePatterns() {
    for (const PatternSource& source : kPatterns) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      std::unique_ptr<pcre2_code, CodeFree> code(
          pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.pattern.data()), source.pattern.size(),
                        PCRE2_UTF, &error, &offset, nullptr));
      if (!code) panic(fmt::format("XMP place pattern {} does not compile", source.pattern));
      // Without JIT (an unsupported CPU) the interpreter gives the same matches, slower.
      const bool jit = pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0;
      patterns_.push_back({std::move(code), source.field, jit});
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

// Group 1 of the pattern's leftmost match in valid UTF-8 text.
std::optional<std::string_view> first_capture(const PlacePatterns::Compiled& pattern,
                                              std::string_view text) {
  std::unique_ptr<pcre2_match_data, MatchDataFree> match(
      pcre2_match_data_create_from_pattern(pattern.code.get(), nullptr));
  if (!match) panic("out of memory for an XMP match");
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  const int found =
      pattern.jit ? pcre2_jit_match(pattern.code.get(), subject, text.size(), 0, 0, match.get(),
                                    nullptr)
                  : pcre2_match(pattern.code.get(), subject, text.size(), 0, PCRE2_NO_UTF_CHECK,
                                match.get(), nullptr);
  // No match, or a match-time limit hit on a hostile file: either way, no value.
  if (found < 2) return std::nullopt;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
  return text.substr(offsets[2], offsets[3] - offsets[2]);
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
  // The markers are ASCII, which replacing invalid UTF-8 never touches, so the cheap test
  // runs on the raw bytes.
  if (bytes.size() < kShortestUsefulRead || !has_marker(bytes)) return {};
  const std::string text = lossy_utf8(bytes);

  XmpPlace place;
  for (const PlacePatterns::Compiled& pattern : place_regexes().all()) {
    auto& field = pattern.field == Field::kCity ? place.city : place.country;
    if (field) continue;
    const auto captured = first_capture(pattern, text);
    if (!captured) continue;
    const std::string_view value = trim(*captured);
    if (value.size() < 2 || ascii_iequals(value, "unknown")) continue;
    field = std::string(value);
  }
  return place;
}

XmpPlace read_xmp_place(const std::filesystem::path& path) {
  auto file = open_for_reading(path);
  if (!file) return {};
  std::vector<std::byte> buffer(kXmpReadLimit);
  const ssize_t got = ::read(file->get(), buffer.data(), buffer.size());
  if (got < 0) return {};
  return find_xmp_place({reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got)});
}

void apply_xmp_place(MediaItem& item, const std::optional<std::string>& city,
                     const std::optional<std::string>& country) {
  const auto fill = [](std::optional<std::string>& field, const std::optional<std::string>& value) {
    if ((!field || is_blank(*field)) && value && !is_blank(*value)) field = std::string(trim(*value));
  };
  fill(item.place_city, city);
  fill(item.place_country, country);
}

}  // namespace sorvi::media
