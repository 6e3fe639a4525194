#include "core/analysis/trip_rows.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/analysis/place_label.h"
#include "core/db/placed_media.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

namespace {

using db::Statement;

// The last item of the newest `limit`: its capture time (none: undated items are
// reached, so every dated item is among them) and id; none when the library holds no
// more than `limit` items.
struct Cut {
  std::optional<std::string> captured_at;
  std::int64_t id = 0;
};

Result<std::optional<Cut>> newest_cut(db::Connection& connection, std::int64_t limit) {
  Result<Statement> statement = connection.query(
      "SELECT captured_at, id FROM media_items ORDER BY (captured_at IS NULL), captured_at "
      "DESC, id ASC LIMIT 1 OFFSET ?1",
      std::max<std::int64_t>(limit, 1) - 1);
  if (!statement) return fail(std::move(statement.error()));
  return db::first_row(*statement, [](const Statement& row) -> Result<Cut> {
    Cut cut;
    db::ColumnReader r(row);
    r.read(cut.captured_at, &Statement::column_optional_text);
    r.read(cut.id, &Statement::column_int);
    return r.finish(std::move(cut));
  });
}

Result<MediaRow> read_row(const Statement& statement) {
  MediaRow row;
  std::string media_type;
  std::optional<std::string> city, country;
  db::ColumnReader r(statement);
  r.read(row.id, &Statement::column_int);
  r.read(media_type, &Statement::column_text);
  r.read(row.captured_at, &Statement::column_optional_text);
  r.read(row.gps_lat, &Statement::column_optional_real);
  r.read(row.gps_lon, &Statement::column_optional_real);
  r.read(row.face_count, &Statement::column_optional_int32);
  r.read(city, &Statement::column_optional_text);
  r.read(country, &Statement::column_optional_text);
  row.is_photo = media_type == "photo";
  row.is_video = media_type == "video";
  row.place_label = place_label(city, country);
  return r.finish(std::move(row));
}

}  // namespace

Result<std::vector<MediaRow>> load_trip_rows(db::CatalogDb& db, std::int64_t limit) {
  auto connection = db.lock();
  Result<std::optional<Cut>> cut = newest_cut(*connection, limit);
  if (!cut) return fail(std::move(cut.error()));
  const bool cut_by_time = *cut && (*cut)->captured_at.has_value();
  const std::string sql = fmt::format(
      "SELECT id, media_type, captured_at, gps_lat, gps_lon, face_count, place_city, "
      "place_country FROM media_items WHERE {} AND gps_lat IS NOT NULL AND gps_lon IS NOT NULL "
      "AND captured_at IS NOT NULL AND captured_at != ''{}",
      db::kPlacedMediaSql,
      cut_by_time ? " AND (captured_at > ?1 OR (captured_at = ?1 AND id <= ?2))" : "");
  Result<Statement> statement = connection->prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  if (cut_by_time) {
    if (Status bound = statement->bind_all(*(*cut)->captured_at, (*cut)->id); !bound) {
      return fail(std::move(bound.error()));
    }
  }
  Result<std::vector<MediaRow>> rows = db::collect_rows(*statement, read_row);
  if (!rows) return rows;
  std::sort(rows->begin(), rows->end(), [](const MediaRow& a, const MediaRow& b) {
    if (*a.captured_at != *b.captured_at) return *a.captured_at > *b.captured_at;
    return a.id < b.id;
  });
  return rows;
}

}  // namespace sorvi::analysis
