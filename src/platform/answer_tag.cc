#include "platform/answer_tag.h"

#include <fmt/format.h>

#include <functional>

namespace sorvi::platform {

std::string answer_tag(std::string_view body) {
  // The standard library's hash reads eight bytes at a step (some 18 MB in a few
  // milliseconds) and is the same in every run of this build; a tag only has to tell
  // answers of one run apart, and the page's session ends with the run.
  return fmt::format("\"{:016x}-{:x}\"", std::hash<std::string_view>{}(body), body.size());
}

bool names_tag(std::string_view if_none_match, std::string_view tag) {
  constexpr std::string_view kSpaces = " \t";
  while (!if_none_match.empty()) {
    const std::size_t comma = if_none_match.find(',');
    std::string_view named = if_none_match.substr(0, comma);
    if_none_match = comma == std::string_view::npos ? std::string_view{} : if_none_match.substr(comma + 1);
    const std::size_t first = named.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) continue;
    named = named.substr(first, named.find_last_not_of(kSpaces) - first + 1);
    if (named == "*") return true;
    if (named.starts_with("W/")) named.remove_prefix(2);
    if (named == tag) return true;
  }
  return false;
}

}  // namespace sorvi::platform
