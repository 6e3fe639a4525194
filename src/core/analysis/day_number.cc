/*
 * Turns date texts into numbers of the form year * 10000 + month * 100 + day, which sort as the
 * dates do. One reader takes a bare ten-character day; the other moves a cursor through a longer
 * time text, checks each part as it goes and gives none at the first that does not fit. Only an
 * offset can move the day, and only then is calendar arithmetic needed.
 */
#include "core/analysis/day_number.h"

#include <charconv>

#include "base/time_text.h"

namespace sorvi::analysis {

namespace {

// The `length` digits of `text` at `at` as a number, if they are all digits.
inline std::optional<int> digits(std::string_view text, std::size_t at, std::size_t length) {
  // Callers may pass a position past the end: it reads as no number.
  if (text.size() < at + length) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + length; ++i) {
    // A character below '0' wraps to a huge unsigned value, so the one comparison below rejects
    // both sides of the digit range.
    const unsigned digit = static_cast<unsigned char>(text[i]) - '0';
    if (digit > 9) return std::nullopt;
    value = value * 10 + static_cast<int>(digit);
  }
  return value;
}

bool leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Needs a month from 1 to 12, as it indexes the table; the caller tests that range first in the
// same condition.
int days_in_month(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// "HH:MM" with hours below 24 and minutes below 60, as minutes into the day.
std::optional<int> hours_and_minutes(std::string_view text, std::size_t at) {
  const std::optional<int> hours = digits(text, at, 2), minutes = digits(text, at + 3, 2);
  // Both numbers being present proves that the text reaches past the colon's place, so this order
  // keeps the index in range.
  if (!hours || !minutes || text[at + 2] != ':' || *hours > 23 || *minutes > 59) {
    return std::nullopt;
  }
  return *hours * 60 + *minutes;
}

}  // namespace

std::int32_t day_number(std::optional<std::string_view> day) {
  if (!day || day->size() != 10 || (*day)[4] != '-' || (*day)[7] != '-') return 0;
  std::int32_t year = 0, month = 0, dom = 0;
  const auto part = [&](std::size_t at, std::size_t length, std::int32_t& out) {
    const char* first = day->data() + at;
    const auto [end, error] = std::from_chars(first, first + length, out);
    // from_chars stops without an error at the first non-digit, so "5-" would pass as 5 if the end
    // were not compared.
    return error == std::errc() && end == first + length;
  };
  if (!part(0, 4, year) || !part(5, 2, month) || !part(8, 2, dom)) return 0;
  return year * 10000 + month * 100 + dom;
}

std::optional<std::int32_t> plain_time_day_number(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::optional<int> year = digits(text, 0, 4), month = digits(text, 5, 2),
                           day = digits(text, 8, 2);
  // Years from 1 to 9998, so that a day moved by an offset still has four digits.
  if (!year || !month || !day || text[4] != '-' || text[7] != '-' || *year < 1 || *year > 9998 ||
      *month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) {
    return std::nullopt;
  }
  std::size_t at = 10;
  int minutes = 0;  // into the day, less the offset
  if (at < text.size()) {
    if (text[at] != 'T' && text[at] != ' ') return std::nullopt;
    ++at;
  }
  // A text that ends right after the "T" is taken as a bare date.
  if (at < text.size()) {
    const std::optional<int> time = hours_and_minutes(text, at);
    if (!time) return std::nullopt;
    minutes = *time;
    at += 5;
    if (at < text.size() && text[at] == ':') {
      const std::optional<int> seconds = digits(text, at + 1, 2);
      if (!seconds || *seconds > 59) return std::nullopt;
      at += 3;
      if (at < text.size() && text[at] == '.') {
        // One digit must follow the point; the rest are skipped, as no fraction changes the day.
        if (!digits(text, at + 1, 1)) return std::nullopt;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        }
      }
    }
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
      ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      const std::optional<int> offset = hours_and_minutes(text, at + 1);
      if (!offset || *offset > 14 * 60) return std::nullopt;
      minutes -= text[at] == '+' ? *offset : -*offset;
      at += 6;
    }
    if (at != text.size()) return std::nullopt;
  }
  if (minutes >= 0 && minutes < 24 * 60) return *year * 10000 + *month * 100 + *day;
  // With offsets of at most 14 hours, minutes stay between -840 and 2279, so one day's step is
  // enough. "2024-03-01T00:30+02:00" gives 30 - 120 = -90 and so 20240229.
  const CivilDate moved =
      civil_from_days(days_from_civil(*year, static_cast<unsigned>(*month),
                                      static_cast<unsigned>(*day)) +
                      (minutes < 0 ? -1 : 1));
  return static_cast<std::int32_t>(moved.year * 10000 + moved.month * 100 + moved.day);
}

}  // namespace sorvi::analysis
