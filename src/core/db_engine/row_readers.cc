/*
 * Reads fixed column layouts: one-column rows return the typed read's result directly, while pairs
 * go through a ColumnReader.
 */
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Result<std::string> text_row(const Statement& row) { return row.column_text(0); }

Result<std::int64_t> int_row(const Statement& row) { return row.column_int(0); }

Result<std::pair<std::int64_t, std::string>> id_text_row(const Statement& row) {
  std::pair<std::int64_t, std::string> value;
  ColumnReader r(row);
  r.read(value.first, &Statement::column_int);
  r.read(value.second, &Statement::column_text);
  // If the id could not be read, the second read did nothing, and finish returns that error
  // instead of a half-filled pair.
  return r.finish(std::move(value));
}

Result<std::pair<std::int64_t, std::string>> id_bytes_row(const Statement& row) {
  std::pair<std::int64_t, std::string> value;
  ColumnReader r(row);
  r.read(value.first, &Statement::column_int);
  r.read(value.second, &Statement::column_blob);
  return r.finish(std::move(value));
}

}  // namespace sorvi::db
