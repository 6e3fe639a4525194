#include "core/analysis/capture_time.h"

#include "base/time_text.h"

namespace sorvi::analysis {

std::optional<CaptureInstant> read_capture_time(std::string_view text) {
  // parse_rfc3339 checks the whole text and gives the instant with its fraction cut
  // off; the fraction's digits, when there are any, follow the seconds at byte 19.
  std::optional<std::int64_t> seconds = parse_rfc3339(text);
  if (!seconds) return std::nullopt;
  CaptureInstant instant{*seconds, 0};
  if (text.size() > 19 && text[19] == '.') {
    std::int32_t scale = 100'000'000;
    for (std::size_t at = 20; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      instant.nanos += (text[at] - '0') * scale;
      scale /= 10;
    }
  }
  return instant;
}

std::int64_t whole_seconds_between(const CaptureInstant& earlier, const CaptureInstant& later) {
  const std::int64_t seconds = later.seconds - earlier.seconds;
  const std::int32_t nanos = later.nanos - earlier.nanos;
  // Both fractions lie in [0, 1) s, so the exact difference lies strictly between
  // seconds - 1 and seconds + 1; truncation moves toward zero only across a sign change.
  if (seconds > 0 && nanos < 0) return seconds - 1;
  if (seconds < 0 && nanos > 0) return seconds + 1;
  return seconds;
}

}  // namespace sorvi::analysis
