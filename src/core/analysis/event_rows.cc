#include "core/analysis/event_rows.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/analysis/counted_rows.h"
#include "core/analysis/newest_cut.h"
#include "core/analysis/place_runs.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

namespace {

using db::Statement;

// Columns: id, media_type, captured_at, face_count, place_city, place_country. Neighbours
// in time are mostly of one place, so each run of one place is labelled once.
class EventRowReader {
 public:
  // Fills `row`, a new row in its list's place.
  Status operator()(const Statement& statement, MediaRow& row) {
    db::ColumnReader r(statement);
    r.read(row.id, &Statement::column_int);
    r.seek(2);
    r.read(row.captured_at, &Statement::column_optional_text);
    r.read(row.face_count, &Statement::column_optional_int32);
    const std::string_view media_type = statement.column_bytes(1);
    row.is_photo = media_type == "photo";
    row.is_video = media_type == "video";
    if (Result<bool> run = places_.next(statement); !run) return fail(std::move(run.error()));
    row.place_label = places_.label();
    if (Result<bool> ok = r.finish(true); !ok) return fail(std::move(ok.error()));
    return {};
  }

 private:
  PlaceRuns places_{4};
};

// The statement of the rows, and the count of them, with the cut's values bound.
struct EventRowQueries {
  db::BuiltQuery rows;
  db::BuiltQuery count;
};

Result<EventRowQueries> event_row_queries(db::Connection& connection, std::int64_t limit) {
  Result<std::optional<NewestCut>> cut = newest_cut(connection, limit);
  if (!cut) return fail(std::move(cut.error()));
  const bool cut_by_time = *cut && (*cut)->captured_at.has_value();
  // The newest items down to the cut are those after its time, and those of its time up
  // to its id: a range of the capture-time index, which gives them by time, then by id.
  const std::string condition = fmt::format(
      "captured_at IS NOT NULL AND captured_at != ''{}",
      cut_by_time ? " AND captured_at >= ?1 AND (captured_at > ?1 OR id <= ?2)" : "");
  std::vector<db::SqlValue> bound;
  if (cut_by_time) bound = {*(*cut)->captured_at, (*cut)->id};
  return EventRowQueries{
      {fmt::format("SELECT id, media_type, captured_at, face_count, place_city, place_country "
                   "FROM media_items WHERE {} ORDER BY captured_at, id",
                   condition),
       bound},
      {fmt::format("SELECT count(*) FROM media_items WHERE {}", condition), bound}};
}

}  // namespace

Result<std::vector<MediaRow>> load_event_rows(db::CatalogDb& db, std::int64_t limit) {
  auto connection = db.lock();
  Result<EventRowQueries> queries = event_row_queries(*connection, limit);
  if (!queries) return fail(std::move(queries.error()));
  return read_counted_rows<MediaRow>(*connection, queries->count, queries->rows, EventRowReader());
}

Result<db::BuiltQuery> event_rows_query(db::CatalogDb& db, std::int64_t limit) {
  auto connection = db.lock();
  Result<EventRowQueries> queries = event_row_queries(*connection, limit);
  if (!queries) return fail(std::move(queries.error()));
  return std::move(queries->rows);
}

}  // namespace sorvi::analysis
