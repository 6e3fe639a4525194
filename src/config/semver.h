#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, an optional pre-release after "-" and optional
// build metadata after "+"), ordered by the semantic-versioning precedence rules:
// build metadata is ignored, and a pre-release sorts before its release.
//
// A plain value; safe to share.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvi::config {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty for a release
  std::string build;

  // None for a text that is not a semantic version (a leading "v" is refused too).
  static std::optional<SemVer> parse(std::string_view text);

  std::string text() const;

  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

}  // namespace sorvi::config
