/*
 * Reads a version text into its parts, writes the parts back, and orders two versions. Parsing
 * cuts from the right, build metadata first, then the pre-release, so that only the dotted core is
 * left to turn into numbers. The pre-release is stored as one string and split at its dots again
 * for each comparison, which counts on the identifier rules parsing has enforced.
 */
#include "config/semver.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace sorvi::config {

namespace {

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric part: digits without a leading zero (except "0" itself).
std::optional<std::uint64_t> numeric_part(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  // A value beyond 64 bits makes from_chars report an error, so the whole version is refused
  // rather than wrapped.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part. The
// parts are views into the caller's text, which must outlive them.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  for (std::string_view part : split_dots(text)) {
    if (part.empty()) return false;
    for (char c : part) {
      const bool ok =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    // "rc.01" is refused as a pre-release, while "01" passes as build metadata.
    if (numeric_without_leading_zero && is_digits(part) && part.size() > 1 && part.front() == '0') {
      return false;
    }
  }
  return true;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros the longer number is the larger ("10" after "9"), so numbers too long
    // for 64 bits compare correctly too.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // Numeric identifiers sort before alphanumeric ones.
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
  SemVer version;
  // Must come before the search for "-": in "1.2.3+a-b" the hyphen belongs to the build metadata.
  // A bare trailing "+" is refused as an empty identifier.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The first hyphen ends the core; later ones stay in the pre-release, as in "1.0.0-x-y".
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> core = split_dots(text);
  if (core.size() != 3) return std::nullopt;
  const auto major = numeric_part(core[0]);
  const auto minor = numeric_part(core[1]);
  const auto patch = numeric_part(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string SemVer::text() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  // Settled before splitting, since an empty pre-release would split into one empty identifier and
  // sort first.
  if (pre_release.empty() || other.pre_release.empty()) {
    if (pre_release.empty() && other.pre_release.empty()) return std::strong_ordering::equal;
    return pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::vector<std::string_view> mine = split_dots(pre_release);
  const std::vector<std::string_view> theirs = split_dots(other.pre_release);
  for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
    if (auto c = compare_identifier(mine[i], theirs[i]); c != 0) return c;
  }
  // With all shared identifiers equal, the shorter list sorts first: "alpha" before "alpha.1".
  return mine.size() <=> theirs.size();
}

}  // namespace sorvi::config
