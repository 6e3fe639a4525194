#pragma once
// Event albums: the timeline cut at long pauses, the busiest stretches kept.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/analysis/media_row.h"
#include "records/organise_records.h"

namespace sorvi::analysis {

// What the albums list asks for: a pause of 3 hours cuts, twelve shots make an album.
inline constexpr std::int64_t kEventGapHours = 3;
inline constexpr std::size_t kEventMinItems = 12;
inline constexpr std::size_t kMaxEventAlbums = 48;

// The rows with a non-empty capture time, sorted stably by that text, cut where a shot
// comes more than `gap_hours` after the one before (both trimmed times RFC 3339; a
// time that does not read never cuts). Segments of at least `min_items` become albums:
// id "event:" + media_set_hash of the members, members in capture order, score
// 2 x faces + 10 x shots / max(hours, 0.25) (hours from first to last shot, at least
// one second; one hour when either time does not read), title the dominant place or
// "Event". At most kMaxEventAlbums, best score first, equal scores in time order.
std::vector<EventAlbum> group_event_albums(std::span<const MediaRow> rows, std::int64_t gap_hours,
                                           std::size_t min_items);

}  // namespace sorvi::analysis
