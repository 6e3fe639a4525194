#include "core/analysis/trip_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/analysis/newest_cut.h"
#include "core/analysis/counted_rows.h"
#include "core/analysis/dated_row_reader.h"
#include "core/db/placed_media.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

namespace {

// The positions of the rows newest first, equal times by id. Sorted on a short key of
// each row, the first 24 bytes of its capture time as numbers that compare as the bytes
// do (zeros past the end, as a shorter text sorts first), the whole texts compared only
// where those are equal: a third of a million rows sort in one list of their own instead
// of through a pointer to each text.
std::vector<std::uint32_t> newest_first(const std::vector<MediaRow>& rows) {
  struct Key {
    std::array<std::uint64_t, 3> start{};
    std::uint32_t at = 0;
  };
  std::vector<Key> keys(rows.size());
  for (std::uint32_t at = 0; at < keys.size(); ++at) {
    const std::string& text = *rows[at].captured_at;
    keys[at].at = at;
    for (std::size_t byte = 0; byte < 24 && byte < text.size(); ++byte) {
      keys[at].start[byte / 8] |= std::uint64_t{static_cast<unsigned char>(text[byte])}
                                  << (56 - 8 * (byte % 8));
    }
  }
  std::ranges::sort(keys, [&rows](const Key& a, const Key& b) {
    if (a.start != b.start) return a.start > b.start;
    const MediaRow& left = rows[a.at];
    const MediaRow& right = rows[b.at];
    if (*left.captured_at != *right.captured_at) return *left.captured_at > *right.captured_at;
    return left.id < right.id;
  });
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].at;
  return order;
}

// Puts the row at order[i] at position i, in place, each row moved once along its cycle.
void put_in_order(std::vector<MediaRow>& rows, std::vector<std::uint32_t> order) {
  constexpr std::uint32_t kPlaced = std::numeric_limits<std::uint32_t>::max();
  for (std::uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == kPlaced || order[start] == start) continue;
    MediaRow first = std::move(rows[start]);
    std::uint32_t at = start;
    for (;;) {
      const std::uint32_t from = order[at];
      order[at] = kPlaced;
      if (from == start) {
        rows[at] = std::move(first);
        break;
      }
      rows[at] = std::move(rows[from]);
      at = from;
    }
  }
}

}  // namespace

Result<std::vector<MediaRow>> load_trip_rows(db::CatalogDb& db, std::int64_t limit) {
  auto connection = db.lock();
  Result<db::BuiltQuery> newest = among_newest_dated(*connection, limit);
  if (!newest) return fail(std::move(newest.error()));
  const std::string rows_of = fmt::format(
      "FROM media_items WHERE {} AND gps_lat IS NOT NULL AND gps_lon IS NOT NULL "
      "AND captured_at IS NOT NULL AND captured_at != ''{}",
      db::kPlacedMediaSql, newest->sql);
  const db::BuiltQuery count{"SELECT count(*) " + rows_of, newest->values};
  const db::BuiltQuery read{"SELECT id, media_type, captured_at, gps_lat, gps_lon, face_count, "
                            "place_city, place_country " + rows_of,
                            newest->values};
  Result<std::vector<MediaRow>> rows = read_counted_rows<MediaRow>(
      *connection, count, read, DatedRowReader(DatedRowReader::Position::kRead));
  if (!rows) return rows;
  put_in_order(*rows, newest_first(*rows));
  return rows;
}

}  // namespace sorvi::analysis
