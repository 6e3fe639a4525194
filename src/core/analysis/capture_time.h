#pragma once
// Capture times as the grouping jobs compare them: RFC 3339 texts ("T", "t" or a blank
// between date and time, an optional fraction of a second, "Z" or a numeric offset).

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvi::analysis {

// An instant read from a time text: whole seconds since 1970 and the nanoseconds of the
// fraction (digits beyond the ninth are dropped).
struct CaptureInstant {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;
};

// The text read as it stands (no trimming); none when it is not RFC 3339.
std::optional<CaptureInstant> read_capture_time(std::string_view text);

// `later` minus `earlier` in whole seconds, truncated toward zero (so 0.9 s is 0 and
// -1.5 s is -1).
std::int64_t whole_seconds_between(const CaptureInstant& earlier, const CaptureInstant& later);

}  // namespace sorvi::analysis
