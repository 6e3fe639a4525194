#include "core/video/recording_time.h"

#include <cstdint>

#include "base/text.h"
#include "base/time_text.h"

namespace sorvi::video {
namespace {

constexpr std::size_t kClockLength = 19;  // 2021-08-14T09:30:15
// How far past now a recording time may lie and still be believed.
constexpr std::int64_t kFutureSlack = 24 * 60 * 60;

// A container's time: its clock reading taken as UTC, and the offset written after it.
struct TaggedTime {
  std::int64_t clock;
  std::int64_t offset_seconds;  // 0 for "Z" and for no zone at all

  std::int64_t instant() const { return clock - offset_seconds; }
};

bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Seconds east of UTC for "+HH:MM", "+HHMM" or "+HH" (or "-"); none for anything else.
std::optional<std::int64_t> offset_seconds(std::string_view zone) {
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
  const std::int64_t sign = zone[0] == '-' ? -1 : 1;
  std::string digits(zone.substr(1));
  if (digits.size() == 5 && digits[2] == ':') digits.erase(2, 1);
  if ((digits.size() != 2 && digits.size() != 4) || !all_digits(digits)) return std::nullopt;
  const std::int64_t hours = std::stoi(digits.substr(0, 2));
  const std::int64_t minutes = digits.size() == 4 ? std::stoi(digits.substr(2)) : 0;
  if (hours > 23 || minutes > 59) return std::nullopt;
  return sign * (hours * 3600 + minutes * 60);
}

std::optional<TaggedTime> read_tagged_time(std::string_view text) {
  text = trim(text);
  if (text.size() < kClockLength) return std::nullopt;
  const std::optional<std::int64_t> clock =
      parse_rfc3339(std::string(text.substr(0, kClockLength)) + "Z");
  if (!clock) return std::nullopt;
  std::string_view zone = text.substr(kClockLength);
  if (zone.starts_with('.')) {
    std::size_t end = 1;
    while (end < zone.size() && zone[end] >= '0' && zone[end] <= '9') ++end;
    if (end == 1) return std::nullopt;
    zone.remove_prefix(end);
  }
  if (zone.empty() || zone == "Z" || zone == "z") return TaggedTime{*clock, 0};
  const std::optional<std::int64_t> offset = offset_seconds(zone);
  if (!offset) return std::nullopt;
  return TaggedTime{*clock, *offset};
}

// The tag's time, unless it is none the catalogue can believe.
std::optional<TaggedTime> believable_time(std::optional<std::string_view> text,
                                          std::int64_t now) {
  if (!text) return std::nullopt;
  const std::optional<TaggedTime> time = read_tagged_time(*text);
  if (!time || time->clock < 0 || time->instant() > now + kFutureSlack) return std::nullopt;
  return time;
}

}  // namespace

std::optional<std::string> recording_time_text(
    std::optional<std::string_view> quicktime_creationdate,
    std::optional<std::string_view> creation_time, std::int64_t now) {
  if (const std::optional<TaggedTime> local = believable_time(quicktime_creationdate, now)) {
    return rfc3339_utc(local->clock);
  }
  if (const std::optional<TaggedTime> utc = believable_time(creation_time, now)) {
    const std::int64_t wall = local_wall_seconds(utc->instant());
    if (wall >= 0) return rfc3339_utc(wall);
  }
  return std::nullopt;
}

}  // namespace sorvi::video
