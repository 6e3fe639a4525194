#include "core/db/grid_queries.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db/capture_day.h"
#include "core/db_engine/folder_groups.h"
#include "core/db/library_roots.h"
#include "core/db/media_columns.h"
#include "core/db/media_filter_sql.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"
#include "core/db/scope_narrowings.h"

namespace sorvi::db {

namespace {

// The sort column of a scope's pages: the capture sort of a day read with the fallback
// follows the day itself, as the day query's does.
std::string_view scope_sort_column(const MediaScope& scope, std::string_view sort_key) {
  const std::string_view column = media_sort_column(sort_key);
  if (column == "captured_at" && scope.day && scope.use_mtime_fallback) return kCaptureOrModified;
  return column;
}

std::string order_by(std::string_view column, bool ascending) {
  return fmt::format("ORDER BY ({0} IS NULL), {0} {1}, id ASC", column, sort_direction(ascending));
}

// The library folders as the folder-group function takes them; read only for a scope
// that names a folder, before the catalogue is locked for the query itself.
Result<std::string> roots_for(CatalogDb& db, const MediaScope& scope) {
  if (!scope.folder) return std::string();
  Result<std::vector<std::string>> roots = list_library_roots(db);
  if (!roots) return fail(std::move(roots.error()));
  return folder_roots_json(*roots);
}

Result<std::vector<std::int64_t>> id_rows(Statement& statement) {
  return collect_rows(statement, [](const Statement& row) { return row.column_int(0); });
}

Result<MediaMonthCount> month_count_row(const Statement& row) {
  MediaMonthCount month;
  ColumnReader r(row);
  r.read(month.month, &Statement::column_text);
  r.read(month.count, &Statement::column_int);
  r.read(month.videos, &Statement::column_int);
  return r.finish(std::move(month));
}

// The count and videos of the month `key`, a row without the month's own column.
Result<MediaMonthCount> counted_month_row(const Statement& row, std::string_view key) {
  MediaMonthCount month{.month = std::string(key)};
  ColumnReader r(row);
  r.read(month.count, &Statement::column_int);
  r.read(month.videos, &Statement::column_int);
  return r.finish(std::move(month));
}

// How a read meets the scope's conditions. A read of one month tests the month's rows
// themselves; a read of the whole scope first finds a folder's ids in the index of
// paths, a tenth of the size of the rows, and a search's matches as a set, instead of
// testing every row. A read of one month names its month as parameter 1.
enum class ScopeRead { kOneMonth, kWholeScope };

// The range of ids that holds the rows of the month named by parameter 1, read from the
// month index (a few thousand entries).
std::string month_ids_sql() {
  return fmt::format(
      "BETWEEN (SELECT min(id) FROM media_items INDEXED BY idx_media_month WHERE {0} = ?1) "
      "AND (SELECT max(id) FROM media_items INDEXED BY idx_media_month WHERE {0} = ?1)",
      kCaptureMonthSql);
}

// The scope as conditions (each beginning " AND ") over parameters from
// `first_parameter` on.
FilterSql scope_sql(const MediaScope& scope, int first_parameter, std::string_view roots_json,
                    ScopeRead read) {
  FilterSql conditions = build_media_filter_sql(scope.filter, first_parameter);
  int next = first_parameter + static_cast<int>(conditions.values.size());
  if (scope.day) {
    conditions.sql += fmt::format(" AND {} = date(?{}){}", kCaptureDaySql, next++,
                                  calendar_day_present_sql(scope.use_mtime_fallback));
    conditions.values.emplace_back(*scope.day);
  } else if (scope.calendar_dates) {
    conditions.sql += fmt::format(" AND {} IS NOT NULL{}", kCaptureDaySql,
                                  calendar_day_present_sql(scope.use_mtime_fallback));
  }
  if (scope.folder) {
    // The group's paths lie in a few ranges of the path index when its label names a
    // library folder, the folders view's usual case: a folder of a day is read as the
    // day's rows, not found by testing every row of the library. Otherwise a row of the
    // group holds the label's last part in its path as it is written; that quick test
    // spares the rest of the library the folder-group function. Either way the function
    // decides.
    std::string test;
    const FolderPathRanges ranges =
        folder_path_ranges(*scope.folder, folder_prefixes_of_json(roots_json));
    if (!ranges.ranges.empty()) {
      std::vector<std::string> within;
      for (const auto& [from, to] : ranges.ranges) {
        within.push_back(fmt::format("(file_path >= ?{} AND file_path < ?{})", next, next + 1));
        next += 2;
        conditions.values.emplace_back(from);
        conditions.values.emplace_back(to);
      }
      for (const std::string& path : ranges.paths) {
        within.push_back(fmt::format("file_path = ?{}", next++));
        conditions.values.emplace_back(path);
      }
      test = fmt::format("({}) AND ", fmt::join(within, " OR "));
    } else if (const std::optional<std::string> part = folder_label_part(*scope.folder)) {
      test = fmt::format("instr(file_path, ?{}) > 0 AND ", next++);
      conditions.values.emplace_back(*part);
    }
    test += fmt::format("{}(file_path, ?{}) = ?{}", kFolderGroupFunction, next, next + 1);
    conditions.values.emplace_back(std::string(roots_json));
    conditions.values.emplace_back(*scope.folder);
    conditions.sql += read == ScopeRead::kOneMonth
                          ? fmt::format(" AND {}", test)
                          : fmt::format(" AND id IN (SELECT id FROM media_items WHERE {})", test);
  }
  if (read == ScopeRead::kOneMonth) {
    add_scope_narrowings(scope, first_parameter, SearchRows::kFew, conditions, month_ids_sql());
  } else {
    add_scope_narrowings(scope, first_parameter, SearchRows::kAll, conditions);
  }
  return conditions;
}

// True when the month index, with the capture-day index for a range of days, holds
// every column the scope's conditions read: its media type, capture kinds and dates.
bool month_index_answers(const MediaScope& scope) {
  if (scope.folder || scope.search || scope.place || scope.placed || scope.month_day) return false;
  MediaFilter rest = scope.filter;
  rest.media_type.reset();
  rest.capture_kind.reset();
  rest.exclude_capture_kinds.clear();
  rest.captured_after.reset();
  rest.captured_before.reset();
  return build_media_filter_sql(rest, 1).sql.empty();
}

// True when the scope is a search over the whole library and nothing else: its
// matches come as ids, and the id index holds all their months need.
bool search_alone(const MediaScope& scope) {
  return scope.search && !scope.folder && !scope.day && !scope.calendar_dates && !scope.place &&
         !scope.placed && !scope.month_day && build_media_filter_sql(scope.filter, 1).sql.empty();
}

}  // namespace

BuiltQuery media_month_counts_query(const MediaScope& scope, std::string_view roots_json) {
  FilterSql conditions = scope_sql(scope, 1, roots_json, ScopeRead::kWholeScope);
  // Grouped by the month index's own expression, the counts come in month order from
  // the index. That suits a scope the index and the capture-day index answer alone;
  // another condition (a place, a label, a person, a folder) would then be tested by
  // fetching the rows one by one in month order, all over the file, seconds at a
  // million items. For such a scope the month is written so that the index does not
  // match it, and the rows are found by the condition's own index or read in the
  // table's order, then grouped. A search's matches, found as a set of ids (a tenth of
  // the library for a common word), are each looked up in the id index, not the rows.
  const std::string month =
      month_index_answers(scope) ? std::string(kCaptureMonthSql)
                                 : fmt::format("({} || '')", kCaptureMonthSql);
  return {fmt::format("SELECT {0} AS month, COUNT(*), SUM(media_type = 'video')\n"
                      "FROM media_items{1}\nWHERE 1=1{2}\nGROUP BY month\nORDER BY month",
                      month, search_alone(scope) ? " INDEXED BY idx_media_id_month" : "",
                      conditions.sql),
          std::move(conditions.values)};
}

BuiltQuery media_month_page_query(const MediaScope& scope, std::string_view roots_json,
                                  std::string_view month, std::string_view sort_key,
                                  bool ascending, std::int64_t offset, std::int64_t limit) {
  FilterSql conditions = scope_sql(scope, 2, roots_json, ScopeRead::kOneMonth);
  const std::size_t k = conditions.values.size();
  const std::string_view column = scope_sort_column(scope, sort_key);
  const std::string order = order_by(column, ascending);
  // Every item of a dated month has its capture time, so the missing-last term orders
  // nothing there; without it the month's entries are ranked in the month index's own
  // order of capture times, and the ranking stops after the page's entries instead of
  // sorting the whole month. That matters where the scope's conditions look each entry's
  // row up (the calendar's days): a page of a month of thousands looked them all up.
  const std::string rank =
      column == "captured_at" && month != kUndatedMonth
          ? fmt::format("ORDER BY captured_at {}, id ASC", sort_direction(ascending))
          : order;
  // As with the filtered list: the page's ids are ranked first from the month's index
  // entries, then only those rows are read whole. The month's entries come first
  // whatever else the scope asks: left to itself the planner would look up every match
  // of a search (a tenth of the library for a common word) to find the month's few.
  BuiltQuery query;
  query.sql = fmt::format(
      "SELECT {0}\nFROM media_items\n"
      "WHERE id IN (\n"
      "  SELECT id FROM media_items INDEXED BY idx_media_month\n"
      "  WHERE {1} = ?1{2}\n"
      "  {6}\n"
      "  LIMIT ?{4} OFFSET ?{5})\n"
      "{3}",
      media_list_columns(), kCaptureMonthSql, conditions.sql, order, k + 2, k + 3, rank);
  query.values.emplace_back(std::string(month));
  std::move(conditions.values.begin(), conditions.values.end(), std::back_inserter(query.values));
  query.values.emplace_back(std::max<std::int64_t>(limit, 1));
  query.values.emplace_back(std::max<std::int64_t>(offset, 0));
  return query;
}

Result<std::vector<MediaMonthCount>> media_month_counts(CatalogDb& db, const MediaScope& scope) {
  Result<std::string> roots = roots_for(db, scope);
  if (!roots) return fail(std::move(roots.error()));
  const BuiltQuery query = media_month_counts_query(scope, *roots);
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  return collect_rows(*statement, month_count_row);
}

Result<std::vector<MediaItem>> list_media_month_page(CatalogDb& db, const MediaScope& scope,
                                                     std::string_view month,
                                                     std::string_view sort_key, bool ascending,
                                                     std::int64_t offset, std::int64_t limit) {
  Result<std::string> roots = roots_for(db, scope);
  if (!roots) return fail(std::move(roots.error()));
  const BuiltQuery query =
      media_month_page_query(scope, *roots, month, sort_key, ascending, offset, limit);
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  return collect_rows(*statement, map_media_row);
}

Result<MediaFirstMonths> media_first_months(CatalogDb& db, const MediaScope& scope,
                                            bool oldest_first, std::int64_t at_least,
                                            std::int64_t row_budget) {
  Result<std::string> roots = roots_for(db, scope);
  if (!roots) return fail(std::move(roots.error()));
  // Each step finds the next month in the grid's order in the month index by one seek;
  // the undated items come after every dated month, whatever their key's place among
  // the others.
  const std::string order = oldest_first ? "ASC" : "DESC";
  const std::string first_month = fmt::format(
      "SELECT {0} FROM media_items INDEXED BY idx_media_month ORDER BY {0} {1} LIMIT 1",
      kCaptureMonthSql, order);
  const std::string next_month = fmt::format(
      "SELECT {0} FROM media_items INDEXED BY idx_media_month WHERE {0} {1} ?1 "
      "ORDER BY {0} {2} LIMIT 1",
      kCaptureMonthSql, oldest_first ? ">" : "<", order);
  const std::string month_rows = fmt::format(
      "SELECT COUNT(*) FROM media_items INDEXED BY idx_media_month WHERE {} = ?1", kCaptureMonthSql);
  FilterSql conditions = scope_sql(scope, 2, *roots, ScopeRead::kOneMonth);
  BuiltQuery counted{fmt::format("SELECT COUNT(*), COALESCE(SUM(media_type = 'video'), 0) "
                                 "FROM media_items INDEXED BY idx_media_month WHERE {} = ?1{}",
                                 kCaptureMonthSql, conditions.sql),
                     {std::string()}};
  std::move(conditions.values.begin(), conditions.values.end(), std::back_inserter(counted.values));

  auto connection = db.lock();
  // The month after `month` (the first without one) in the grid's order; none after the
  // undated one.
  const auto dated_after = [&](const std::optional<std::string>& month)
      -> Result<std::optional<std::string>> {
    Result<Statement> next =
        month ? connection->query(next_month, *month) : connection->query(first_month);
    if (!next) return fail(std::move(next.error()));
    return first_row(*next, text_row);
  };
  const auto month_after = [&](const std::optional<std::string>& month)
      -> Result<std::optional<std::string>> {
    if (month == kUndatedMonth) return std::optional<std::string>();
    Result<std::optional<std::string>> next = dated_after(month);
    if (next && *next == kUndatedMonth) next = dated_after(*next);
    if (!next) return fail(std::move(next.error()));
    return *next ? *next : std::optional<std::string>(kUndatedMonth);
  };
  const auto rows_of = [&](const std::string& month) -> Result<std::int64_t> {
    Result<Statement> statement = connection->query(month_rows, month);
    if (!statement) return fail(std::move(statement.error()));
    Result<std::optional<std::int64_t>> count = first_row(*statement, int_row);
    if (!count) return fail(std::move(count.error()));
    return count->value_or(0);
  };

  MediaFirstMonths first;
  std::int64_t items = 0;
  std::int64_t rows = 0;
  std::optional<std::string> month;
  for (;;) {
    Result<std::optional<std::string>> next = month_after(month);
    if (!next) return fail(std::move(next.error()));
    month = *next;
    if (!month) {
      first.complete = true;
      return first;
    }
    if (items >= std::max<std::int64_t>(at_least, 1) || rows >= row_budget) return first;
    Result<std::int64_t> in_month = rows_of(*month);
    if (!in_month) return fail(std::move(in_month.error()));
    if (*in_month == 0) continue;  // an undated key that holds nothing
    rows += *in_month;
    counted.values.front() = *month;
    Result<Statement> statement = prepare_query(*connection, counted);
    if (!statement) return fail(std::move(statement.error()));
    Result<std::optional<MediaMonthCount>> count = first_row(*statement, [&](const Statement& row) {
      return counted_month_row(row, *month);
    });
    if (!count) return fail(std::move(count.error()));
    if (!*count || (*count)->count == 0) continue;
    items += (*count)->count;
    first.months.push_back(std::move(**count));
  }
}

Result<std::vector<std::int64_t>> list_media_ids(CatalogDb& db, const MediaScope& scope) {
  Result<std::string> roots = roots_for(db, scope);
  if (!roots) return fail(std::move(roots.error()));
  FilterSql conditions = scope_sql(scope, 1, *roots, ScopeRead::kWholeScope);
  // A scope of types, capture kinds and dates is read from the capture-day index, which
  // holds every column its conditions need at a tenth of the size of the rows; left to
  // itself the planner reads the whole table for a condition such as the personal
  // view's "not a screenshot". The ids come in the index's order and are sorted here.
  const bool from_index = month_index_answers(scope);
  const BuiltQuery query{
      fmt::format("SELECT id FROM media_items{} WHERE 1=1{}{}",
                  from_index ? " INDEXED BY idx_media_capture_day" : "", conditions.sql,
                  from_index ? "" : " ORDER BY id"),
      std::move(conditions.values)};
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  Result<std::vector<std::int64_t>> ids = id_rows(*statement);
  if (ids && from_index) std::ranges::sort(*ids);
  return ids;
}

}  // namespace sorvi::db
