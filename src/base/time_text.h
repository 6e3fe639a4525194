#pragma once
// Clock readings and the time texts the catalogue and the logs use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvi {

// Whole seconds since 1970-01-01 UTC from the system clock; 0 for a clock before 1970.
std::int64_t unix_now();

// RFC 3339 in UTC with a numeric zero offset and whole seconds:
// "2024-05-01T10:20:30+00:00".
std::string rfc3339_utc(std::int64_t unix_seconds);

// Reads an RFC 3339 time ("T" or blank between date and time, optional fraction,
// "Z" or a numeric offset) as whole seconds since 1970 (fraction truncated).
std::optional<std::int64_t> parse_rfc3339(std::string_view text);

// The local time now, or of the given time, formatted with strftime's `format`
// ("%Y-%m-%d %H:%M:%S" for the launch log).
std::string local_time_text(const char* format);
std::string local_time_text(const char* format, std::int64_t unix_seconds);

// The reading of the machine's local clock at the instant `unix_seconds` (in the zone
// the environment's TZ names, else the system's; daylight saving time included), counted
// in seconds as if that reading were UTC: the form in which a camera's clock time is
// kept. The instant itself when the zone cannot be read. A test that changes TZ calls
// tzset() before it.
std::int64_t local_wall_seconds(std::int64_t unix_seconds);

// The UTC time formatted with strftime's `format`.
std::string utc_time_text(const char* format, std::int64_t unix_seconds);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};
CivilDate civil_from_days(std::int64_t days);

}  // namespace sorvi
