#include "core/analysis/event_albums.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/capture_order.h"

namespace sorvi::analysis {

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;

// Hours as seconds, held to the 64-bit range instead of overflowing.
std::int64_t hours_in_seconds(std::int64_t hours) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() / kSecondsPerHour;
  return std::clamp(hours, -kMost, kMost) * kSecondsPerHour;
}

double duration_hours(const std::optional<std::string>& start_at,
                      const std::optional<std::string>& end_at) {
  const std::optional<CaptureInstant> start = read_trimmed_capture_time(*start_at);
  const std::optional<CaptureInstant> end = read_trimmed_capture_time(*end_at);
  if (!start || !end) return 1.0;
  const std::int64_t seconds = std::max<std::int64_t>(whole_seconds_between(*start, *end), 1);
  return static_cast<double>(seconds) / static_cast<double>(kSecondsPerHour);
}

// A stretch long enough for an album, as positions [begin, end) of the capture order,
// with its score: what ranks it, worked out before the rest of its album.
struct Stretch {
  std::size_t begin = 0, end = 0;
  double score = 0;
};

double score_of(std::span<const MediaRow> rows, std::span<const std::size_t> members) {
  std::int64_t faces = 0;
  for (std::size_t member : members) faces += rows[member].face_count.value_or(0);
  const double hours =
      duration_hours(rows[members.front()].captured_at, rows[members.back()].captured_at);
  const double shots_per_hour = static_cast<double>(members.size()) / std::max(hours, 0.25);
  return 2.0 * static_cast<double>(faces) + 10.0 * shots_per_hour;
}

EventAlbum make_album(std::span<const MediaRow> rows, std::span<const std::size_t> members,
                      double score) {
  EventAlbum album;
  fill_member_fields(album, "event:", rows, members);
  album.score = score;
  album.title = album.place_label.value_or("Event");
  return album;
}

// Higher scores first; a score that is not a number after every other.
bool better_score(const Stretch& a, const Stretch& b) {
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
  const std::span<const std::size_t> ordered(order);
  // Stretches are ranked by their scores alone, so only the albums kept are made: their
  // ids hashed, their places counted and their members listed, not every stretch's.
  std::vector<Stretch> stretches;
  std::size_t begin = 0;
  std::optional<CaptureInstant> last_time;
  auto close_stretch = [&](std::size_t end) {
    if (end > begin && end - begin >= min_items) {
      stretches.push_back({begin, end, score_of(rows, ordered.subspan(begin, end - begin))});
    }
    begin = end;
  };
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::optional<CaptureInstant> time =
        read_trimmed_capture_time(*rows[order[at]].captured_at);
    if (at > begin && last_time && time &&
        whole_seconds_between(*last_time, *time) > gap_seconds) {
      close_stretch(at);
    }
    last_time = time;
  }
  close_stretch(order.size());
  std::stable_sort(stretches.begin(), stretches.end(), better_score);
  if (stretches.size() > kMaxEventAlbums) stretches.resize(kMaxEventAlbums);
  std::vector<EventAlbum> albums;
  albums.reserve(stretches.size());
  for (const Stretch& stretch : stretches) {
    albums.push_back(make_album(
        rows, ordered.subspan(stretch.begin, stretch.end - stretch.begin), stretch.score));
  }
  return albums;
}

}  // namespace sorvi::analysis
