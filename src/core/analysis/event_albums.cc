#include "core/analysis/event_albums.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/analysis/capture_order.h"

namespace sorvi::analysis {

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;

// Hours as seconds, held to the 64-bit range instead of overflowing.
std::int64_t hours_in_seconds(std::int64_t hours) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() / kSecondsPerHour;
  return std::clamp(hours, -kMost, kMost) * kSecondsPerHour;
}

double duration_hours(const EventAlbum& album) {
  const std::optional<CaptureInstant> start = read_trimmed_capture_time(*album.start_at);
  const std::optional<CaptureInstant> end = read_trimmed_capture_time(*album.end_at);
  if (!start || !end) return 1.0;
  const std::int64_t seconds = std::max<std::int64_t>(whole_seconds_between(*start, *end), 1);
  return static_cast<double>(seconds) / static_cast<double>(kSecondsPerHour);
}

EventAlbum make_album(std::span<const MediaRow> rows, const std::vector<std::size_t>& members) {
  EventAlbum album;
  fill_member_fields(album, "event:", rows, members);
  std::int64_t faces = 0;
  for (std::size_t member : members) faces += rows[member].face_count.value_or(0);
  const double shots_per_hour =
      static_cast<double>(album.item_count) / std::max(duration_hours(album), 0.25);
  album.score = 2.0 * static_cast<double>(faces) + 10.0 * shots_per_hour;
  album.title = album.place_label.value_or("Event");
  return album;
}

// Higher scores first; a score that is not a number after every other.
bool better_score(const EventAlbum& a, const EventAlbum& b) {
  if (std::isnan(a.score)) return false;
  if (std::isnan(b.score)) return true;
  return a.score > b.score;
}

}  // namespace

std::vector<EventAlbum> group_event_albums(std::span<const MediaRow> rows, std::int64_t gap_hours,
                                           std::size_t min_items) {
  const std::int64_t gap_seconds = hours_in_seconds(gap_hours);
  const std::vector<std::size_t> order =
      in_capture_order(rows, [](const MediaRow&) { return true; });
  std::vector<EventAlbum> albums;
  std::vector<std::size_t> segment;
  std::optional<CaptureInstant> last_time;
  auto close_segment = [&] {
    if (!segment.empty() && segment.size() >= min_items) {
      albums.push_back(make_album(rows, segment));
    }
    segment.clear();
  };
  for (std::size_t at : order) {
    const std::optional<CaptureInstant> time = read_trimmed_capture_time(*rows[at].captured_at);
    if (!segment.empty() && last_time && time &&
        whole_seconds_between(*last_time, *time) > gap_seconds) {
      close_segment();
    }
    segment.push_back(at);
    last_time = time;
  }
  close_segment();
  std::stable_sort(albums.begin(), albums.end(), better_score);
  if (albums.size() > kMaxEventAlbums) albums.resize(kMaxEventAlbums);
  return albums;
}

}  // namespace sorvi::analysis
