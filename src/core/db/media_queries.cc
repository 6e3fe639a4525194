/*
 * Builds and runs the SELECTs that page, search, total and count media_items, and deletes rows by
 * path. A read composes its SQL first, from the list columns, a sort column and filter or search
 * conditions, then takes the database lock, prepares and binds, and collects the rows into values
 * before the lock goes out of scope. Text and values travel together as a BuiltQuery: the
 * conditions number their placeholders from a given start, and whatever is appended must carry on
 * that numbering in the same order. Deletion alternates between the lock and the removal of
 * preview files, one media row at a time.
 */
#include "core/db/media_queries.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/face_previews.h"
#include "core/db/media_columns.h"
#include "core/db/media_filter_sql.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"
#include "core/db/scope_narrowings.h"
#include "core/db/search_index.h"

namespace sorvi::db {

namespace {

// Runs a prepared and bound statement of media rows.
Result<std::vector<MediaItem>> media_rows(Statement& statement) {
  return collect_rows(statement, map_media_row);
}

// For statements that select a single integer. COUNT(*) yields a row even over an empty table, so
// the 0 stands in only for a statement that gave no row at all; a failed step is still an error.
Result<std::int64_t> count_of(Statement& statement) {
  Result<std::optional<std::int64_t>> count = first_row(statement, int_row);
  if (!count) return fail(std::move(count.error()));
  return count->value_or(0);
}

}  // namespace

// Binds by position: values[0] goes to ?1, values[1] to ?2, and so on, since SQLite numbers
// parameters from 1. The order of the vector is therefore part of the query.
// media_folder_groups_named relies on this when it runs one text for several ranges, replacing the
// two bounds at the front and appending the filter's values after them.
Result<Statement> prepare_query(Connection& connection, const BuiltQuery& query) {
  Result<Statement> statement = connection.prepare_cached(query.sql);
  if (!statement) return statement;
  for (std::size_t i = 0; i < query.values.size(); ++i) {
    Status bound = statement->bind_value(static_cast<int>(i) + 1, query.values[i]);
    if (!bound) return fail(std::move(bound.error()));
  }
  return statement;
}

// The sort column and direction become part of the SQL text, while limit and offset are bound as
// given, so a negative limit means no limit to SQLite. `IS NULL` is 0 or 1 and sorts first, which
// puts rows without a value last in both directions. The id settles ties, so that consecutive
// pages neither repeat nor skip rows of an unchanged table.
Result<std::vector<MediaItem>> list_media_items(CatalogDb& db, std::int64_t offset,
                                                std::int64_t limit, std::string_view sort_key,
                                                bool ascending) {
  const std::string_view column = media_sort_column(sort_key);
  const std::string sql = fmt::format(
      "SELECT {0}\nFROM media_items\nORDER BY ({1} IS NULL), {1} {2}, id ASC\nLIMIT ?1 OFFSET ?2",
      media_list_columns(), column, sort_direction(ascending));
  auto connection = db.lock();
  Result<Statement> statement = connection->query(sql, limit, offset);
  if (!statement) return fail(std::move(statement.error()));
  return media_rows(*statement);
}

// COUNT(file_size) passes over NULLs, so count minus sized_count is the number of rows whose size
// is not known. Sizes of 100, NULL and 50 give count 3, total_bytes 150 and sized_count 2. SUM is
// NULL when no row has a size, hence the COALESCE to 0.
Result<MediaTotals> media_totals(CatalogDb& db, const MediaFilter& filter) {
  const FilterSql conditions = build_media_filter_sql(filter, 1);
  // `1=1` gives the conditions something to follow: their text is appended directly and may be
  // empty.
  const std::string sql = fmt::format(
      "SELECT COUNT(*), COALESCE(SUM(file_size), 0), COUNT(file_size) FROM media_items "
      "WHERE 1=1{}",
      conditions.sql);
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, {sql, conditions.values});
  if (!statement) return fail(std::move(statement.error()));
  Result<std::optional<MediaTotals>> totals =
      first_row(*statement, [](const Statement& row) -> Result<MediaTotals> {
        MediaTotals read;
        // The reads name no column numbers, so they have to stand in the order of the SELECT.
        ColumnReader r(row);
        r.read(read.count, &Statement::column_int);
        r.read(read.total_bytes, &Statement::column_int);
        r.read(read.sized_count, &Statement::column_int);
        return r.finish(read);
      });
  if (!totals) return fail(std::move(totals.error()));
  return totals->value_or(MediaTotals{});
}

BuiltQuery media_filtered_query(std::int64_t offset, std::int64_t limit,
                                std::string_view sort_key, bool ascending,
                                const MediaFilter& filter) {
  FilterSql conditions = build_media_filter_sql(filter, 1);
  // Taken before the values are moved out below. With two filter values k is 2, the limit becomes
  // ?3 and the offset ?4.
  const std::size_t k = conditions.values.size();
  const std::string order = fmt::format("ORDER BY ({0} IS NULL), {0} {1}, id ASC",
                                        media_sort_column(sort_key), sort_direction(ascending));
  // The page is chosen first by id, then its rows are read: the matching rows are ranked
  // by the few columns the conditions and the order need, which an index often holds
  // whole (schema.cc), instead of carrying every column of every matching row through
  // the sort. A page of a year or a country out of a million items takes tens of
  // milliseconds that way instead of a fifth of a second. The order is total (ties go
  // by id), so both orderings agree and the page is the one a single statement gives.
  BuiltQuery query;
  // The order appears twice because the inner one decides which ids make the page, while IN only
  // tests membership and says nothing about the order of the outer rows.
  query.sql = fmt::format(
      "SELECT {0}\nFROM media_items\n"
      "WHERE id IN (\n"
      "  SELECT id FROM media_items\n"
      "  WHERE 1=1{1}\n"
      "  {2}\n"
      "  LIMIT ?{3} OFFSET ?{4})\n"
      "{2}",
      media_list_columns(), conditions.sql, order, k + 1, k + 2);
  query.values = std::move(conditions.values);
  // Limit before offset, to match ?k+1 and ?k+2. A limit of 0 or less becomes 1, which also keeps
  // a negative one from meaning no limit.
  query.values.emplace_back(std::max<std::int64_t>(limit, 1));
  query.values.emplace_back(std::max<std::int64_t>(offset, 0));
  return query;
}

Result<std::vector<MediaItem>> list_media_filtered(CatalogDb& db, std::int64_t offset,
                                                   std::int64_t limit, std::string_view sort_key,
                                                   bool ascending, const MediaFilter& filter) {
  const BuiltQuery query = media_filtered_query(offset, limit, sort_key, ascending, filter);
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  return media_rows(*statement);
}

// Gives at most 200 rows, those with the lowest ids among the matches; a longer result is cut
// without notice.
Result<std::vector<MediaItem>> search_media_text(CatalogDb& db, std::string_view text) {
  SearchCondition match = search_text_condition(text, 1);
  const BuiltQuery query{fmt::format("SELECT {}\nFROM media_items\nWHERE {}\nORDER BY id\nLIMIT 200",
                                     media_list_columns(), match.sql),
                         std::move(match.values)};
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  return media_rows(*statement);
}

// A row qualifies by a full pair of coordinates or by a country or city that is more than spaces;
// a latitude alone is not enough. The cap drops rows without a capture time first, then the
// oldest.
BuiltQuery media_for_map_query() {
  return {fmt::format("SELECT {}\nFROM media_items\n"
                      "WHERE (gps_lat IS NOT NULL AND gps_lon IS NOT NULL)\n"
                      "OR (place_country IS NOT NULL AND TRIM(place_country) != '')\n"
                      "OR (place_city IS NOT NULL AND TRIM(place_city) != '')\n"
                      "ORDER BY (captured_at IS NULL), captured_at DESC, id ASC\n"
                      "LIMIT {}",
                      media_list_columns(), 20000),
          {}};
}

Result<std::vector<MediaItem>> get_media_for_map(CatalogDb& db) {
  // Built once, on the first call: the query has no values, so its text is the same for every
  // caller.
  static const BuiltQuery query = media_for_map_query();
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  return media_rows(*statement);
}

// Pages by id instead of by offset: the caller passes the last id it got. With ids 3, 7 and 9 and
// a limit of 1, after 3 comes 7, after 7 comes 9, and after 9 an empty list. Rows deleted between
// calls do not shift the next page, as they would with OFFSET.
Result<std::vector<MediaItem>> list_media_after_id(CatalogDb& db, std::int64_t after_id,
                                                   std::int64_t limit) {
  static const std::string sql = fmt::format(
      "SELECT {}\nFROM media_items\nWHERE id > ?1\nORDER BY id ASC\nLIMIT ?2",
      media_list_columns());
  auto connection = db.lock();
  Result<Statement> statement = connection->query(sql, after_id, std::max<std::int64_t>(limit, 1));
  if (!statement) return fail(std::move(statement.error()));
  return media_rows(*statement);
}

Result<std::int64_t> count_media_items(CatalogDb& db) {
  auto connection = db.lock();
  Result<Statement> statement = connection->query("SELECT COUNT(*) FROM media_items");
  if (!statement) return fail(std::move(statement.error()));
  return count_of(*statement);
}

Result<std::int64_t> count_media_by_type(CatalogDb& db, std::string_view media_type) {
  auto connection = db.lock();
  Result<Statement> statement =
      connection->query("SELECT COUNT(*) FROM media_items WHERE media_type = ?1", media_type);
  if (!statement) return fail(std::move(statement.error()));
  return count_of(*statement);
}

// Returns how many media rows were really deleted. Each row has its own transaction, so after an
// error the rows committed earlier stay deleted and only the error is returned.
Result<std::int64_t> delete_media_by_path(CatalogDb& db, const std::vector<std::string>& paths,
                                          const std::filesystem::path& face_preview_dir) {
  std::vector<std::int64_t> ids;
  {
    auto connection = db.lock();
    for (const std::string& path : paths) {
      Result<Statement> select =
          connection->query("SELECT id FROM media_items WHERE file_path = ?1", path);
      if (!select) return fail(std::move(select.error()));
      Result<std::optional<std::int64_t>> id = first_row(*select, int_row);
      if (!id) return fail(std::move(id.error()));
      // A path without a row is passed over, not an error. A path given twice adds its id twice;
      // the second delete then changes nothing and adds 0 to the count.
      if (*id) ids.push_back(**id);
    }
  }
  std::int64_t deleted = 0;
  for (std::int64_t id : ids) {
    // Runs while the row still exists, since face_instances ties preview paths to media_items by
    // this id. It is given the CatalogDb, not a connection, and is called with no lock held here.
    if (Status removed = delete_face_preview_files(db, id, face_preview_dir); !removed) {
      return fail(std::move(removed.error()));
    }
    auto connection = db.lock();
    // Tags first: their reference to the row has no delete action. Both deletes in one
    // transaction, so a row never loses its tags and stays.
    Result<Transaction> transaction = Transaction::begin(*connection);
    if (!transaction) return fail(std::move(transaction.error()));
    for (std::string_view sql :
         {"DELETE FROM tags WHERE media_id = ?1", "DELETE FROM media_items WHERE id = ?1"}) {
      if (Status done = connection->execute(sql, id); !done) return fail(std::move(done.error()));
    }
    // The count is of the media row, the statement that ran last.
    const int changed = connection->changes();
    if (Status committed = transaction->commit(); !committed) return fail(std::move(committed.error()));
    deleted += changed;
  }
  return deleted;
}

}  // namespace sorvi::db
