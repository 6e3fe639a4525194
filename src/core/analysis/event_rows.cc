#include "core/analysis/event_rows.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/analysis/counted_rows.h"
#include "core/analysis/dated_row_reader.h"
#include "core/analysis/newest_cut.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

namespace {

// The statement of the rows, and the count of them, with the cut's values bound.
struct EventRowQueries {
  db::BuiltQuery rows;
  db::BuiltQuery count;
};

// The cover score, after the columns DatedRowReader reads.
constexpr int kCoverScoreColumn = 6;

// With `scored`, each row's cover score at kCoverScoreColumn.
Result<EventRowQueries> event_row_queries(db::Connection& connection, std::int64_t limit,
                                          bool scored) {
  // The newest items down to the cut: a range of the capture-time index, which gives
  // them by time, then by id.
  Result<db::BuiltQuery> newest = among_newest_dated(connection, limit);
  if (!newest) return fail(std::move(newest.error()));
  const std::string condition = "captured_at IS NOT NULL AND captured_at != ''" + newest->sql;
  return EventRowQueries{
      {fmt::format("SELECT id, media_type, captured_at, face_count, place_city, place_country{} "
                   "FROM media_items WHERE {} ORDER BY captured_at, id",
                   scored ? ", COALESCE(highlight_score, aesthetic_score, 0)" : "", condition),
       newest->values},
      // No more than the newest `limit` items, nor than the library holds: SQLite counts
      // a whole table by the entries on each page of its smallest index, without reading
      // them, a few milliseconds at a million items, where counting the rows themselves
      // reads half a million entries of the range once more. It is their number unless
      // some of those items have no capture time, which leaves that much room unused.
      {"SELECT min((SELECT count(*) FROM media_items), ?1)", {std::max<std::int64_t>(limit, 1)}}};
}

}  // namespace

Result<std::vector<MediaRow>> load_event_rows(db::CatalogDb& db, std::int64_t limit) {
  auto connection = db.lock();
  Result<EventRowQueries> queries = event_row_queries(*connection, limit, false);
  if (!queries) return fail(std::move(queries.error()));
  return read_counted_rows<MediaRow>(*connection, queries->count, queries->rows,
                                     DatedRowReader(DatedRowReader::Position::kNone));
}

Result<ScoredEventRows> load_scored_event_rows(db::CatalogDb& db, std::int64_t limit) {
  auto connection = db.lock();
  Result<EventRowQueries> queries = event_row_queries(*connection, limit, true);
  if (!queries) return fail(std::move(queries.error()));
  ScoredEventRows scored;
  DatedRowReader read_row(DatedRowReader::Position::kNone);
  Result<std::vector<MediaRow>> rows = read_counted_rows<MediaRow>(
      *connection, queries->count, queries->rows,
      [&](const db::Statement& statement, MediaRow& row) -> Status {
        if (Status read = read_row(statement, row); !read) return read;
        Result<double> score = statement.column_real(kCoverScoreColumn);
        if (!score) return fail(std::move(score.error()));
        scored.cover_scores.push_back(*score);
        return {};
      });
  if (!rows) return fail(std::move(rows.error()));
  scored.rows = std::move(*rows);
  return scored;
}

Result<db::BuiltQuery> event_rows_query(db::CatalogDb& db, std::int64_t limit) {
  auto connection = db.lock();
  Result<EventRowQueries> queries = event_row_queries(*connection, limit, false);
  if (!queries) return fail(std::move(queries.error()));
  return std::move(queries->rows);
}

}  // namespace sorvi::analysis
