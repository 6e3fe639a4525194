/*
 * Reads the few columns that tell whether a file's row is still up to date, by single path, by
 * list of paths or by stretch of path order, and writes back thumbnail sizes. The readers share
 * one column list and one row decoder, whose positions must agree. Each function takes the
 * connection's lock itself and keeps it until it returns, so results are built whole before anyone
 * else gets the connection. The first error ends a read, and the rows read until then are dropped.
 */
#include "core/scan/stored_file_state.h"

#include <fmt/format.h>

namespace sorvi::scan {
namespace {

// The numbers in state_of_row are positions in this list, counted from 0: file_path is 0, id is 7.
// A new column goes at the end, or the numbers there change with it. data_file is not one of
// SQLite's own functions, so the connection must have it registered.
constexpr std::string_view kColumns =
    "file_path, file_size, modified_at, data_file(thumbnail_path), blur_score_version, video_time_version, "
    "file_device, id, thumbnail_size";

// The current row's state, columns as in kColumns.
Result<StoredFileState> state_of_row(const db::Statement& row) {
  // Two layers: the outer result fails when the column cannot be read, the inner optional is empty
  // when it is NULL. Only the first ends the decoding.
  Result<std::optional<std::int64_t>> size = row.column_optional_int(1);
  if (!size) return fail(std::move(size.error()));
  Result<std::optional<std::string>> modified_at = row.column_optional_text(2);
  if (!modified_at) return fail(std::move(modified_at.error()));
  Result<std::optional<std::string>> thumbnail = row.column_optional_text(3);
  if (!thumbnail) return fail(std::move(thumbnail.error()));
  Result<std::optional<std::int64_t>> blur_score_version = row.column_optional_int(4);
  if (!blur_score_version) return fail(std::move(blur_score_version.error()));
  Result<std::optional<std::int64_t>> video_time_version = row.column_optional_int(5);
  if (!video_time_version) return fail(std::move(video_time_version.error()));
  Result<std::optional<std::int64_t>> file_device = row.column_optional_int(6);
  if (!file_device) return fail(std::move(file_device.error()));
  Result<std::int64_t> id = row.column_int(7);
  if (!id) return fail(std::move(id.error()));
  Result<std::optional<std::int64_t>> thumbnail_size = row.column_optional_int(8);
  if (!thumbnail_size) return fail(std::move(thumbnail_size.error()));
  // The values are matched to the struct by position, so they follow the order of its fields, id
  // first, and not that of the columns.
  return StoredFileState{*id,
                         *size,
                         std::move(*modified_at),
                         std::move(*thumbnail),
                         *blur_score_version,
                         *video_time_version,
                         *file_device,
                         *thumbnail_size};
}

}  // namespace

Result<std::optional<StoredFileState>> read_stored_file_state(db::CatalogDb& db,
                                                              std::string_view file_path) {
  const std::string_view paths[] = {file_path};
  Result<std::unordered_map<std::string, StoredFileState>> states =
      read_stored_file_states(db, paths);
  if (!states) return fail(std::move(states.error()));
  // No row is an answer and not an error; callers tell the two apart.
  if (states->empty()) return std::optional<StoredFileState>();
  return std::move(states->begin()->second);
}

Result<std::unordered_map<std::string, StoredFileState>> read_stored_file_states(
    db::CatalogDb& db, std::span<const std::string_view> file_paths) {
  std::unordered_map<std::string, StoredFileState> states;
  // Without this return the lone placeholder below would stay unbound, and a statement would run
  // to match nothing.
  if (file_paths.empty()) return states;
  std::string placeholders = "?";
  // Three paths give "?,?,?".
  for (std::size_t i = 1; i < file_paths.size(); ++i) placeholders += ",?";
  const std::string sql =
      fmt::format("SELECT {} FROM media_items WHERE file_path IN ({})", kColumns, placeholders);
  // Declared before the statement, so that the statement is destroyed first, while the lock is
  // still held.
  auto connection = db.lock();
  // A single path's statement is the same text every time; longer lists vary.
  Result<db::Statement> statement =
      file_paths.size() == 1 ? connection->prepare_cached(sql) : connection->prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  for (std::size_t i = 0; i < file_paths.size(); ++i) {
    // SQLite counts parameters from 1, so file_paths[0] is bound to parameter 1.
    if (Status bound = statement->bind_text(static_cast<int>(i + 1), file_paths[i]); !bound) {
      return fail(std::move(bound.error()));
    }
  }
  for (;;) {
    Result<bool> row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return states;
    Result<std::string> path = statement->column_text(0);
    if (!path) return fail(std::move(path.error()));
    Result<StoredFileState> state = state_of_row(*statement);
    if (!state) return fail(std::move(state.error()));
    states.insert_or_assign(std::move(*path), std::move(*state));
  }
}

// A walk starts with `from` included and goes on from the last path it got, excluded. With the
// rows a, b, c and a limit of 2, the first call gives a and b, and the next, from b excluded,
// gives c.
Result<std::vector<StoredRowAt>> read_stored_rows_in_range(db::CatalogDb& db,
                                                           std::string_view from,
                                                           bool from_excluded,
                                                           std::string_view to,
                                                           std::size_t limit) {
  // Only the comparison sign varies in the text, so there are just two statements to cache; the
  // paths and the limit are bound.
  const std::string sql =
      fmt::format("SELECT {} FROM media_items WHERE file_path {} ?1 AND file_path < ?2 "
                  "ORDER BY file_path LIMIT ?3",
                  kColumns, from_excluded ? ">" : ">=");
  std::vector<StoredRowAt> rows;
  auto connection = db.lock();
  Result<db::Statement> statement = connection->prepare_cached(sql);
  if (!statement) return fail(std::move(statement.error()));
  // A limit of 0 gives no rows. One beyond the signed 64-bit range would turn negative, which
  // SQLite takes for no limit.
  if (Status bound = statement->bind_all(from, to, static_cast<std::int64_t>(limit)); !bound) {
    return fail(std::move(bound.error()));
  }
  for (;;) {
    Result<bool> row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    Result<std::string> path = statement->column_text(0);
    if (!path) return fail(std::move(path.error()));
    Result<StoredFileState> state = state_of_row(*statement);
    if (!state) return fail(std::move(state.error()));
    rows.push_back({std::move(*path), std::move(*state)});
  }
  return rows;
}

Status record_thumbnail_sizes(db::CatalogDb& db, std::span<const ThumbnailSize> sizes) {
  if (sizes.empty()) return {};
  auto connection = db.lock();
  Result<db::Transaction> transaction = db::Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  for (const ThumbnailSize& size : sizes) {
    // An id whose row is gone by now matches nothing, which is no error.
    if (Status kept = connection->execute(
            "UPDATE media_items SET thumbnail_size = ?2 WHERE id = ?1", size.id, size.size);
        !kept) {
      // Leaving before commit() gives up the sizes already set in this loop as well.
      return kept;
    }
  }
  return transaction->commit();
}

}  // namespace sorvi::scan
