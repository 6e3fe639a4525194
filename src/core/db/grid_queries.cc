#include "core/db/grid_queries.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "core/db/capture_day.h"
#include "core/db/folder_groups.h"
#include "core/db/library_roots.h"
#include "core/db/media_columns.h"
#include "core/db/media_filter_sql.h"
#include "core/db/query_text.h"
#include "core/db/row_readers.h"

namespace sorvi::db {

namespace {

// The most thumbnails a folder tile shows.
constexpr std::size_t kFolderThumbnails = 4;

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

// How a folder's rows are picked out. A read of one month tests the month's rows
// themselves; a read of the whole scope first finds the folder's ids in the index of
// paths, a tenth of the size of the rows, instead of reading every row.
enum class FolderTest { kEachRow, kIdsByPath };

// The scope as conditions (each beginning " AND ") over parameters from
// `first_parameter` on.
FilterSql scope_sql(const MediaScope& scope, int first_parameter, std::string_view roots_json,
                    FolderTest folder_test) {
  FilterSql conditions = build_media_filter_sql(scope.filter, first_parameter);
  int next = first_parameter + static_cast<int>(conditions.values.size());
  if (scope.day) {
    conditions.sql +=
        fmt::format(" AND {} = date(?{})", calendar_day_sql(scope.use_mtime_fallback), next++);
    conditions.values.emplace_back(*scope.day);
  } else if (scope.calendar_dates) {
    conditions.sql += fmt::format(" AND {} IS NOT NULL", calendar_day_sql(scope.use_mtime_fallback));
  }
  if (scope.folder) {
    // A row of the group holds the label's last part in its path as it is written; that
    // quick test spares the rest of the library the folder-group function.
    std::string test;
    if (const std::optional<std::string> part = folder_label_part(*scope.folder)) {
      test = fmt::format("instr(file_path, ?{}) > 0 AND ", next++);
      conditions.values.emplace_back(*part);
    }
    test += fmt::format("{}(file_path, ?{}) = ?{}", kFolderGroupFunction, next, next + 1);
    conditions.values.emplace_back(std::string(roots_json));
    conditions.values.emplace_back(*scope.folder);
    conditions.sql += folder_test == FolderTest::kEachRow
                          ? fmt::format(" AND {}", test)
                          : fmt::format(" AND id IN (SELECT id FROM media_items WHERE {})", test);
  }
  return conditions;
}

// A row's place in list order: rows without a sort value last whatever the direction,
// then by the value (numbers before texts, texts byte by byte, as SQLite orders them),
// ties by ascending id.
struct RankedRow {
  std::int64_t id = 0;
  bool missing = false;
  bool text = false;
  double number = 0;
  std::string letters;
  bool ascending = false;
  std::optional<std::string> thumbnail;

  bool before(const RankedRow& other) const {
    if (missing != other.missing) return other.missing;
    if (!missing) {
      int order = 0;
      if (text != other.text) order = text ? 1 : -1;
      else if (text) order = letters.compare(other.letters);
      else order = number < other.number ? -1 : number > other.number ? 1 : 0;
      if (order != 0) return ascending ? order < 0 : order > 0;
    }
    return id < other.id;
  }
};

// Reads the id (column 0) and the sort value (column 2) of the current row.
Result<RankedRow> ranked_row(const Statement& row, bool ascending) {
  RankedRow ranked;
  ranked.ascending = ascending;
  Result<std::int64_t> id = row.column_int(0);
  if (!id) return fail(std::move(id.error()));
  ranked.id = *id;
  switch (row.column_type(2)) {
    case Statement::Type::kNull: ranked.missing = true; break;
    case Statement::Type::kInteger:
    case Statement::Type::kReal: {
      Result<double> number = row.column_real(2);
      if (!number) return fail(std::move(number.error()));
      ranked.number = *number;
      break;
    }
    default: {
      Result<std::string> letters = row.column_text(2);
      if (!letters) return fail(std::move(letters.error()));
      ranked.text = true;
      ranked.letters = std::move(*letters);
    }
  }
  return ranked;
}

// The first rows of a group in list order, at most kFolderThumbnails of them, with their
// thumbnails (column 3), read only for a row that is among them.
class FirstRows {
 public:
  Status offer(RankedRow row, const Statement& statement) {
    if (rows_.size() == kFolderThumbnails && !row.before(rows_.back())) return {};
    Result<std::optional<std::string>> thumbnail = statement.column_optional_text(3);
    if (!thumbnail) return fail(std::move(thumbnail.error()));
    row.thumbnail = std::move(*thumbnail);
    const auto at = std::ranges::find_if(rows_, [&](const RankedRow& kept) { return row.before(kept); });
    rows_.insert(at, std::move(row));
    if (rows_.size() > kFolderThumbnails) rows_.pop_back();
    return {};
  }

  std::vector<std::optional<std::string>> thumbnails() const {
    std::vector<std::optional<std::string>> out;
    for (const RankedRow& row : rows_) out.push_back(row.thumbnail);
    return out;
  }

 private:
  std::vector<RankedRow> rows_;
};

}  // namespace

BuiltQuery media_month_counts_query(const MediaScope& scope, std::string_view roots_json) {
  FilterSql conditions = scope_sql(scope, 1, roots_json, FolderTest::kIdsByPath);
  return {fmt::format("SELECT {0} AS month, COUNT(*), SUM(media_type = 'video')\n"
                      "FROM media_items\nWHERE 1=1{1}\nGROUP BY month\nORDER BY month",
                      kCaptureMonthSql, conditions.sql),
          std::move(conditions.values)};
}

BuiltQuery media_month_page_query(const MediaScope& scope, std::string_view roots_json,
                                  std::string_view month, std::string_view sort_key,
                                  bool ascending, std::int64_t offset, std::int64_t limit) {
  FilterSql conditions = scope_sql(scope, 2, roots_json, FolderTest::kEachRow);
  const std::size_t k = conditions.values.size();
  const std::string order = order_by(scope_sort_column(scope, sort_key), ascending);
  // As with the filtered list: the page's ids are ranked first from the month's index
  // entries, then only those rows are read whole.
  BuiltQuery query;
  query.sql = fmt::format(
      "SELECT {0}\nFROM media_items\n"
      "WHERE id IN (\n"
      "  SELECT id FROM media_items\n"
      "  WHERE {1} = ?1{2}\n"
      "  {3}\n"
      "  LIMIT ?{4} OFFSET ?{5})\n"
      "{3}",
      media_list_columns(), kCaptureMonthSql, conditions.sql, order, k + 2, k + 3);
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

Result<std::vector<std::int64_t>> list_media_ids(CatalogDb& db, const MediaScope& scope) {
  Result<std::string> roots = roots_for(db, scope);
  if (!roots) return fail(std::move(roots.error()));
  FilterSql conditions = scope_sql(scope, 1, *roots, FolderTest::kIdsByPath);
  const BuiltQuery query{
      fmt::format("SELECT id FROM media_items WHERE 1=1{} ORDER BY id", conditions.sql),
      std::move(conditions.values)};
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  return id_rows(*statement);
}

Result<std::vector<MediaFolderGroup>> media_folder_groups(CatalogDb& db, const MediaFilter& filter,
                                                          std::string_view sort_key,
                                                          bool ascending) {
  Result<std::vector<std::string>> roots = list_library_roots(db);
  if (!roots) return fail(std::move(roots.error()));
  const std::vector<std::string> prefixes = folder_prefixes(*roots);
  FilterSql conditions = build_media_filter_sql(filter, 1);
  // One pass over the matching rows in the order the table keeps them, which reads the
  // file straight through; sorting them first would read it row by row all over. Each
  // row counts towards its group, and each group keeps its first rows in list order.
  const BuiltQuery query{
      fmt::format("SELECT id, file_path, {}, thumbnail_path\nFROM media_items\nWHERE 1=1{}",
                  media_sort_column(sort_key), conditions.sql),
      std::move(conditions.values)};
  auto connection = db.lock();
  Result<Statement> statement = prepare_query(*connection, query);
  if (!statement) return fail(std::move(statement.error()));
  struct Group {
    std::int64_t count = 0;
    FirstRows first;
  };
  std::unordered_map<std::string, Group> groups;
  for (;;) {
    Result<bool> row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    Result<std::string> path = statement->column_text(1);
    if (!path) return fail(std::move(path.error()));
    Group& group = groups[folder_group_label(*path, prefixes)];
    group.count += 1;
    Result<RankedRow> ranked = ranked_row(*statement, ascending);
    if (!ranked) return fail(std::move(ranked.error()));
    if (Status kept = group.first.offer(std::move(*ranked), *statement); !kept) {
      return fail(std::move(kept.error()));
    }
  }
  std::vector<MediaFolderGroup> result;
  result.reserve(groups.size());
  for (auto& [label, group] : groups) {
    result.push_back({.label = label, .count = group.count, .thumbnails = group.first.thumbnails()});
  }
  return result;
}

}  // namespace sorvi::db
