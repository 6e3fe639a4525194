#include "platform/page_caching.h"

#include <algorithm>

namespace sorvi::platform {
namespace {

constexpr std::string_view kContentNamedFolder = "/assets/";
// The bundler's hash: eight letters, digits, "_" or "-", between a "-" and the extension.
constexpr std::size_t kHashLength = 8;

bool hash_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-';
}

// Whether a file name reads NAME-HASH.EXT. The hash may itself hold a "-", so the
// eight characters before the extension are read, with a "-" before them.
bool content_named(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot < kHashLength + 2) return false;
  const std::string_view hash = name.substr(dot - kHashLength, kHashLength);
  return name[dot - kHashLength - 1] == '-' && std::ranges::all_of(hash, hash_character);
}

}  // namespace

std::string_view page_cache_control(std::string_view asset_path) {
  if (!asset_path.starts_with(kContentNamedFolder)) return kAskedAgain;
  const std::string_view name = asset_path.substr(kContentNamedFolder.size());
  if (name.find('/') != std::string_view::npos || !content_named(name)) return kAskedAgain;
  return kKeptForGood;
}

}  // namespace sorvi::platform
