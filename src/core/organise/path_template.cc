/*
 * Turns one media item and a pair of patterns into a target path. The item's fields first become
 * an array of cleaned token values; the folder pattern is then expanded with them, split at its
 * separators and joined under the destination piece by piece. The file stem is built from the same
 * values, and the extension is taken from the source path. Cleaning happens in layers: values lose
 * separators and control characters, finished names lose leading dots and blanks, and the byte
 * limit is applied last.
 */
#include "core/organise/path_template.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "base/time_text.h"
#include "core/organise/path_names.h"

namespace sorvi::organise {

// The position of a text here is its index in TokenValues and its turn in the replacement, so this
// list and the Token enumerators must keep the same order.
const std::array<std::string_view, kTokenCount> kTemplateTokens = {
    "{place_country}", "{place_city}", "{smart_label}", "{media_type}", "{datetime}",
    "{original}",      "{people}",     "{album}",       "{geo_country}", "{country}",
    "{scene}",         "{camera}",     "{year}",        "{month}",      "{day}",
    "{hour}",          "{minute}",     "{second}",      "{date}",
};

namespace {

enum Token : std::size_t {
  kPlaceCountry, kPlaceCity, kSmartLabel, kMediaType, kDatetime, kOriginal, kPeople, kAlbum,
  kGeoCountry, kCountry, kScene, kCamera, kYear, kMonth, kDay, kHour, kMinute, kSecond, kDate,
};

// These two limits count characters, not bytes: 120 characters of four bytes take 480 bytes, so
// the 255-byte limit still has to be applied when the name is made.
constexpr std::size_t kMaxComponentChars = 120;
constexpr std::size_t kMaxStemChars = 180;
constexpr double kMinSmartLabelScore = 0.12;

bool is_replaced_character(char32_t c) {
  switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
      return true;
    default:
      return c <= 0x1F;
  }
}

// The text with every character of the sanitiser's set replaced by "_".
std::string replace_unsafe_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // decode_utf8 moves pos forward; the loop has no other step.
    const char32_t c = decode_utf8(text, pos);
    if (is_replaced_character(c)) {
      out.push_back('_');
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

// The first `count` characters of the text.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t seen = 0; seen < count && pos < text.size(); ++seen) decode_utf8(text, pos);
  return text.substr(0, pos);
}

// The fallback stands for an absent value only; a value that is present but blank becomes "item".
std::string sanitized_or(const std::optional<std::string>& value, std::string_view fallback) {
  return value ? sanitize_path_component(*value) : std::string(fallback);
}

// The UTC date parts of a capture time, or of `now` when it does not read as an RFC
// 3339 date-time with a real calendar date; the year has at least four digits.
struct DateParts {
  std::string year, month, day, hour, minute, second;
};

DateParts date_parts(const std::optional<std::string>& captured_at, std::int64_t now) {
  std::int64_t seconds = now;
  if (captured_at) {
    if (const std::optional<std::int64_t> read = parse_rfc3339(*captured_at)) {
      // The reader rolls 2023-02-30 over into March; such a date is no date at all.
      const std::string_view text = *captured_at;
      // Reads digits at fixed positions without checking them, so it may run only on text that
      // parse_rfc3339 has accepted.
      const auto digits = [&](std::size_t at, std::size_t n) {
        unsigned value = 0;
        for (std::size_t i = 0; i < n; ++i) value = value * 10 + static_cast<unsigned>(text[at + i] - '0');
        return value;
      };
      const std::int64_t year = digits(0, 4);
      const unsigned month = digits(5, 2), day = digits(8, 2);
      // A real date survives the trip to a day number and back; 2023-02-30 returns as 2023-03-02,
      // so `now` stays in use. The date is compared as written, before its offset applies:
      // 2024-01-01T00:30:00+02:00 passes and then yields the UTC date 2023-12-31.
      const CivilDate check = civil_from_days(days_from_civil(year, month, day));
      if (check.year == year && check.month == month && check.day == day) seconds = *read;
    }
  }
  // "YYYY-MM-DDTHH:MM:SS+00:00": everything after the year has a fixed width.
  const std::string text = rfc3339_utc(seconds);
  // The fixed tail is 21 characters long, so counting from the end also finds the end of a year
  // with more than four digits. Offsets in part() start at the "-" after the year: month at 1, day
  // at 4, hour at 7.
  const std::size_t year_end = text.size() - std::string_view("-MM-DDTHH:MM:SS+00:00").size();
  const auto part = [&](std::size_t at) { return text.substr(year_end + at, 2); };
  return {text.substr(0, year_end), part(1), part(4), part(7), part(10), part(13)};
}

// scene_tags read as a JSON array; none when blank, not JSON or not an array.
std::optional<nlohmann::json> scene_array(const std::optional<std::string>& scene_tags) {
  if (!scene_tags) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which is_array() rejects like any other
  // non-array.
  nlohmann::json parsed = nlohmann::json::parse(*scene_tags, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return std::nullopt;
  return parsed;
}

// Only the first element counts, whatever its score: when it has no usable label, later elements
// are not tried.
std::string first_scene(const std::optional<nlohmann::json>& tags) {
  if (!tags || tags->empty()) return "uncategorized";
  const nlohmann::json& first = tags->front();
  if (first.is_string()) return sanitize_path_component(first.get_ref<const std::string&>());
  if (first.is_object()) {
    const auto label = first.find("label");
    if (label != first.end() && label->is_string()) {
      return sanitize_path_component(label->get_ref<const std::string&>());
    }
  }
  return "uncategorized";
}

// Picks the label with the highest score of at least 0.12. Plain string tags have no score and are
// passed over, and on a tie the earlier tag wins: 0.3, 0.4, 0.4 gives the second. `best` points
// into `tags`, so no label is copied until the end.
std::string best_smart_label(const std::optional<nlohmann::json>& tags) {
  if (!tags) return "no_scene";
  const std::string* best = nullptr;
  double best_score = 0;
  for (const nlohmann::json& tag : *tags) {
    if (!tag.is_object()) continue;
    const auto label = tag.find("label");
    const auto score = tag.find("score");
    if (label == tag.end() || !label->is_string() || score == tag.end() || !score->is_number()) {
      continue;
    }
    const double value = score->get<double>();
    if (!(value >= kMinSmartLabelScore)) continue;
    if (best == nullptr || value > best_score) {
      best = &label->get_ref<const std::string&>();
      best_score = value;
    }
  }
  return best ? sanitize_path_component(*best) : "no_scene";
}

std::string gps_cell(const std::optional<double>& lat, const std::optional<double>& lon) {
  // The comparisons are negated so that NaN, which fails every comparison, also ends as
  // "no_location".
  if (!lat || !lon || !(std::abs(*lat) <= 90) || !(std::abs(*lon) <= 180)) return "no_location";
  const auto figure = [](double degrees) {
    // Tenths of a degree, cut towards zero: 48.8566 and 2.3522 give "geo_488_23", and -33.86 gives
    // -338. Values just either side of zero share the cell 0. The range check above keeps the
    // conversion well inside 32 bits.
    return static_cast<std::int32_t>(std::trunc(degrees * 10.0));
  };
  return fmt::format("geo_{}_{}", figure(*lat), figure(*lon));
}

// file_name up to its last "." (all of it without one), sanitised.
std::string original_stem(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  // A name whose only dot comes first, such as ".jpg", leaves an empty stem, which is sanitised to
  // "item".
  return sanitize_path_component(dot == std::string_view::npos ? file_name
                                                               : file_name.substr(0, dot));
}

// "." and the text after the last "." of the path's last component; empty when that
// component has no extension (no ".", or only a leading one).
std::string extension_text(std::string_view file_path) {
  const std::size_t slash = file_path.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? file_path : file_path.substr(slash + 1);
  // The last dot of ".." is at index 1, so without this test it would pass for a name with the
  // extension ".".
  if (name == "." || name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot));
}

// The name without the dots and blanks it begins with. Values come from outside (a
// camera model "..", a place ".hidden", an album left out before a "."), and a name
// beginning with a dot is hidden on Linux: a sorted library hides no file or folder.
std::string_view visible_name(std::string_view name) {
  // Trims again after each dot, so mixed runs go too: " .. .a" becomes "a". The result is a view
  // into the argument, whose text must outlive it.
  for (name = trim(name); name.starts_with('.'); name = trim(name)) name.remove_prefix(1);
  return name;
}

std::string file_stem(const TokenValues& values, const std::optional<std::string>& pattern) {
  if (pattern && !is_blank(*pattern)) {
    const std::string expanded = expand_template_tokens(trim(*pattern), values);
    // Cleaning after the expansion also replaces separators written in the pattern itself, so a
    // file-name pattern never adds a folder: "{year}/{original}" gives a stem like "2024_IMG".
    const std::string cleaned = replace_unsafe_characters(expanded);
    const std::string_view visible = visible_name(cleaned);
    if (!visible.empty()) return std::string(first_characters(visible, kMaxStemChars));
  }
  const std::string_view original = visible_name(values[kOriginal]);
  return original.empty() ? "item" : std::string(original);
}

}  // namespace

std::string sanitize_path_component(std::string_view text) {
  // Replacing comes before trimming, so a line break at the end is kept as "_": "Paris\n" gives
  // "Paris_". Dots are left alone, and even ".." passes through; visible_name deals with those
  // once the whole name is put together.
  const std::string replaced = replace_unsafe_characters(text);
  const std::string_view trimmed = trim(replaced);
  if (trimmed.empty()) return "item";
  return std::string(first_characters(trimmed, kMaxComponentChars));
}

TokenValues template_token_values(const MediaItem& item, const TemplateInputs& inputs,
                                  std::int64_t now) {
  TokenValues v;
  const std::optional<nlohmann::json> tags = scene_array(item.scene_tags);
  const DateParts d = date_parts(item.captured_at, now);
  v[kPlaceCountry] = sanitized_or(item.place_country, "unknown_country");
  v[kPlaceCity] = sanitized_or(item.place_city, "unknown_place");
  v[kSmartLabel] = best_smart_label(tags);
  // Every media type other than exactly "video" counts as a photo.
  v[kMediaType] = item.media_type == "video" ? "Videos" : "Photos";
  v[kYear] = d.year;
  v[kMonth] = d.month;
  v[kDay] = d.day;
  v[kHour] = d.hour;
  v[kMinute] = d.minute;
  v[kSecond] = d.second;
  // The date needs the year, month and day set above, and the datetime below needs the date.
  // Neither goes through the sanitiser, so the separators used here must be characters that can
  // stand in a name.
  v[kDate] = fmt::format("{}-{}-{}", v[kYear], v[kMonth], v[kDay]);
  v[kDatetime] = fmt::format("{}_{}-{}-{}", v[kDate], v[kHour], v[kMinute], v[kSecond]);
  v[kOriginal] = original_stem(item.file_name);
  v[kPeople] = "no_people";
  if (inputs.person_names) {
    const auto names = inputs.person_names->find(item.id);
    if (names != inputs.person_names->end() && !names->second.empty()) {
      v[kPeople] = sanitize_path_component(names->second);
    }
  }
  // Without an album the value stays empty instead of taking a placeholder, so a folder piece that
  // is just "{album}" disappears.
  if (inputs.album_folder && !is_blank(*inputs.album_folder)) {
    v[kAlbum] = sanitize_path_component(trim(*inputs.album_folder));
  }
  v[kGeoCountry] = gps_cell(item.gps_lat, item.gps_lon);
  // Both tokens give the GPS cell, not the name of a country.
  v[kCountry] = v[kGeoCountry];
  v[kScene] = first_scene(tags);
  v[kCamera] = sanitized_or(item.camera_model, "unknown_camera");
  return v;
}

std::string expand_template_tokens(std::string_view pattern, const TokenValues& values) {
  std::string text(pattern);
  for (std::size_t token = 0; token < kTokenCount; ++token) {
    const std::string_view needle = kTemplateTokens[token];
    if (text.find(needle) == std::string::npos) continue;
    std::string next;
    std::size_t from = 0;
    // The search runs over the old text while the result grows in `next`, so a value containing
    // its own token cannot loop. Later tokens do see inserted values, because braces survive
    // cleaning: an album called "{year}" becomes the year, while a camera called "{album}" stays
    // as it is.
    for (std::size_t at; (at = text.find(needle, from)) != std::string::npos; from = at + needle.size()) {
      next.append(text, from, at - from);
      next += values[token];
    }
    next.append(text, from);
    text = std::move(next);
  }
  return text;
}

std::filesystem::path render_template_path(const MediaItem& item, const TemplateInputs& inputs,
                                           std::int64_t now) {
  const TokenValues values = template_token_values(item, inputs, now);
  std::filesystem::path target = inputs.destination;
  const std::string folders = expand_template_tokens(inputs.folder_pattern, values);
  std::size_t start = 0;
  // The "<=" lets an empty pattern, or the end after a trailing separator, count as one last empty
  // piece, which is dropped. "{year}/{album}/{month}" without an album expands to "2024//05" and
  // gives the folders 2024/05.
  while (start <= folders.size()) {
    std::size_t end = folders.find_first_of("/\\", start);
    if (end == std::string::npos) end = folders.size();
    // A piece of nothing but dots and blanks ("." and ".." among them) makes no folder.
    const std::string_view piece =
        visible_name(std::string_view(folders).substr(start, end - start));
    // Appending an absolute path would replace the destination; a piece holds no separator, so a
    // pattern starting with "/" still lands below it.
    if (!piece.empty()) target /= folder_name(piece);
    start = end + 1;
  }
  return target / file_name_with_extension(file_stem(values, inputs.file_name_pattern),
                                            extension_text(item.file_path));
}

}  // namespace sorvi::organise
