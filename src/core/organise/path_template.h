#pragma once
// Path templates: where one catalogue item goes when the library is sorted into a
// folder tree. A folder pattern such as "{year}/{year}-{month}" is expanded with the
// item's values, each value cleaned so that it can stand as one folder or file name,
// and the folders are joined under a destination folder; the file name comes from the
// source file's name (or a file-name pattern) and keeps the source's extension.
//
// The 19 tokens, in the order they are replaced: {place_country} {place_city}
// {smart_label} {media_type} {datetime} {original} {people} {album} {geo_country}
// {country} {scene} {camera} {year} {month} {day} {hour} {minute} {second} {date}.
// Dates are the UTC parts of the item's capture time, or of `now` when it has none
// that reads as RFC 3339.
//
// The rendered path always lies strictly below the destination folder and hides
// nothing: every folder and file name loses the dots and blanks it begins with (so no
// name is hidden, ".", ".." or empty), a folder piece left empty is dropped, a file
// name left without a stem takes the source's name ("item" when that has none
// either), and every name is cut to fit 255 bytes. Rendering reads no file and keeps
// no state; safe from any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "records/media_item.h"

namespace sorvi::organise {

inline constexpr std::size_t kTokenCount = 19;

// The token texts, braces included, in replacement order.
extern const std::array<std::string_view, kTokenCount> kTemplateTokens;

// The value of each token, in the order of kTemplateTokens.
using TokenValues = std::array<std::string, kTokenCount>;

// The media id -> "Name, Other name" map of the people in each item.
using PersonNames = std::map<std::int64_t, std::string>;

// What the request adds to the item's own values.
struct TemplateInputs {
  std::string folder_pattern;                    // used as given, not trimmed
  std::filesystem::path destination;             // absolute
  std::optional<std::string> file_name_pattern;  // none or blank: the source's name
  std::optional<std::string> album_folder;
  const PersonNames* person_names = nullptr;     // non-owning; none: nobody is named
};

// One folder or file name from any text: the characters < > : " / \ | ? * and the
// control characters U+0000 to U+001F become "_", white space is trimmed from both
// ends, nothing left gives "item", and the rest is cut to its first 120 characters.
// Never empty.
std::string sanitize_path_component(std::string_view text);

// The 19 values for the item; `now` (Unix seconds) stands in for a missing or
// unreadable capture time.
TokenValues template_token_values(const MediaItem& item, const TemplateInputs& inputs,
                                  std::int64_t now);

// Replaces, for each token in order, every occurrence of it in the text so far by its
// value. Text in braces that is no token stays as written.
std::string expand_template_tokens(std::string_view pattern, const TokenValues& values);

// The item's target path below inputs.destination. Never fails.
std::filesystem::path render_template_path(const MediaItem& item, const TemplateInputs& inputs,
                                           std::int64_t now);

}  // namespace sorvi::organise
