/*
 * Derives the names of a video's frame files from its path and tells by length, stem, separator
 * and digits whether a file name is one of its filmstrip frames.
 */
#include "core/video/frame_names.h"

#include <cmath>
#include <limits>

#include "base/encoding.h"
#include "base/text.h"
#include "core/media/content_hash.h"

namespace sorvi::video {
namespace {

// 255 bytes of a file name less the longest ending: "_at_-9223372036854775808ms.jpg".
constexpr std::size_t kMaxStemBytes = 255 - 30;
constexpr std::size_t kMinFrameDigits = 4;

// Empty text passes too; the caller's length check rules that out.
bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string frame_name_stem(const std::filesystem::path& video) {
  const std::string text = display_path(video);
  std::string stem = base64_url_nopad(text);
  if (stem.size() > kMaxStemBytes) stem = "sha256~" + media::sha256_hex(text);
  return stem;
}

std::string first_frame_name(const std::filesystem::path& video) {
  return frame_name_stem(video) + "_first.jpg";
}

std::int64_t frame_time_millis(double seconds) {
  const double millis = std::round(seconds * 1000.0);
  // NaN compares false with both limits below, so without this test it would reach the cast, where
  // the result is undefined.
  if (std::isnan(millis)) return 0;
  // 2^63 is the first double past the largest 64-bit integer.
  if (millis >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (millis <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(millis);
}

bool is_filmstrip_frame_of(std::string_view name, std::string_view stem) {
  constexpr std::string_view kEnding = ".jpg";
  // Keeps name[stem.size()] in bounds and the digit count below from wrapping under zero.
  if (name.size() < stem.size() + 1 + kMinFrameDigits + kEnding.size()) return false;
  if (!name.starts_with(stem) || name[stem.size()] != '_' || !name.ends_with(kEnding)) {
    return false;
  }
  // With stem "QQ", "QQ_0001.jpg" leaves "0001" and matches, while "QQ_at_5ms.jpg" leaves "at_5ms"
  // and does not.
  return all_digits(name.substr(stem.size() + 1, name.size() - stem.size() - 1 - kEnding.size()));
}

}  // namespace sorvi::video
