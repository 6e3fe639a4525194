/*
 * Converts between counts of seconds since 1970 and calendar or clock texts, with whole seconds as
 * the common form. The UTC writer and the reader of RFC 3339 do their own arithmetic on the two
 * civil calendar functions, so the machine's time zone plays no part in them. The functions that
 * take a strftime format, and the local clock reading, go through the C library's broken-down time
 * instead. No state is kept here, but local results depend on the process's zone setting.
 */
#include "base/time_text.h"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace sorvi {

namespace {

// strftime returns 0 when the text and its terminator do not fit in the 128 bytes, so an overlong
// result comes back as an empty text, not a cut one.
std::string format_tm(const char* format, const std::tm& tm) {
  char buffer[128];
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &tm);
  return std::string(buffer, length);
}

// Takes exactly `count` ASCII digits, with no sign or blank. On false, `out` may already hold the
// digits before the bad one, so callers use it only after true.
bool read_digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::int64_t unix_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return seconds < 0 ? 0 : seconds;
}

// Howard Hinnant's civil calendar algorithms.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day at the very end: January 2024 belongs to
  // year 2023 here.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  // Day of the March-based year, from 0. For 1 May: (153 * 2 + 2) / 5 = 61, plus 1 - 1, gives 61,
  // the days of March and April.
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the days in 400 Gregorian years; 719468 is the days from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
  // spill into the next one.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

std::string rfc3339_utc(std::int64_t unix_seconds) {
  std::int64_t days = unix_seconds / 86400;
  std::int64_t rest = unix_seconds % 86400;
  // Division truncates towards zero, so times before 1970 leave a negative rest. For -1, day 0 and
  // rest -1 become day -1 and rest 86399: 1969-12-31T23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const CivilDate date = civil_from_days(days);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}+00:00", date.year, date.month, date.day,
                     rest / 3600, rest / 60 % 60, rest % 60);
}

std::optional<std::int64_t> parse_rfc3339(std::string_view text) {
  int year, month, day, hour, minute, second;
  if (!read_digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !read_digits(text, 5, 2, month) || text[7] != '-' || !read_digits(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
      !read_digits(text, 11, 2, hour) || text[13] != ':' || !read_digits(text, 14, 2, minute) ||
      text[16] != ':' || !read_digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // Second 60 admits a leap second; 23:59:60 yields the same count as the following midnight.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
  }
  // A time without a zone names no definite instant and is refused.
  if (pos >= text.size()) return std::nullopt;
  int offset_seconds = 0;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    int offset_hours, offset_minutes;
    if (!read_digits(text, pos + 1, 2, offset_hours) || pos + 3 >= text.size() ||
        text[pos + 3] != ':' || !read_digits(text, pos + 4, 2, offset_minutes)) {
      return std::nullopt;
    }
    // The offset is what local time is ahead of UTC, hence subtracted below: 10:20:30+02:00 gives
    // 7200 and becomes 08:20:30 UTC.
    offset_seconds = (offset_hours * 3600 + offset_minutes * 60) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month),
                                            static_cast<unsigned>(day));
  return days * 86400 + hour * 3600 + minute * 60 + second - offset_seconds;
}

std::string local_time_text(const char* format) { return local_time_text(format, unix_now()); }

std::string local_time_text(const char* format, std::int64_t unix_seconds) {
  const std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&time, &tm);
  return format_tm(format, tm);
}

std::int64_t local_wall_seconds(std::int64_t unix_seconds) {
  const std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (localtime_r(&time, &tm) == nullptr) return unix_seconds;
  // tm_gmtoff is the seconds east of UTC in force at that instant, so a zone at +02:00 adds 7200.
  return unix_seconds + tm.tm_gmtoff;
}

std::string utc_time_text(const char* format, std::int64_t unix_seconds) {
  const std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&time, &tm);
  return format_tm(format, tm);
}

}  // namespace sorvi
