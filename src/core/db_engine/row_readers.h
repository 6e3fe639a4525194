#pragma once
// Row readers: each turns the current row of a statement into one value, reading its
// columns by position and stopping at the first read that fails. collect_rows and
// first_row drive a bound statement through a reader; a list query is all or nothing.
//
// Media rows have their own reader, map_media_row (core/db/media_columns.h), and the
// records of the stores theirs (core/db/record_rows.h).

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

template <class Reader>
using RowValue = typename std::invoke_result_t<Reader&, const Statement&>::value_type;

// Steps the statement to its end and reads every row, in row order. The first failing
// step or read fails the whole call.
template <class Reader>
Result<std::vector<RowValue<Reader>>> collect_rows(Statement& statement, Reader&& read) {
  std::vector<RowValue<Reader>> values;
  for (;;) {
    Result<bool> row = statement.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return values;
    auto value = read(std::as_const(statement));
    if (!value) return fail(std::move(value.error()));
    values.push_back(std::move(*value));
  }
}

// Reads the first row, or none when there is no row.
template <class Reader>
Result<std::optional<RowValue<Reader>>> first_row(Statement& statement, Reader&& read) {
  Result<bool> row = statement.step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return std::optional<RowValue<Reader>>();
  auto value = read(std::as_const(statement));
  if (!value) return fail(std::move(value.error()));
  return std::optional<RowValue<Reader>>(std::move(*value));
}

// Reads the columns of one row into fields, from column 0 upward unless told
// otherwise; after the first failing read it reads no more and keeps that error.
//
//   ColumnReader r(row);
//   r.read(run.id, &Statement::column_int);
//   r.read(run.detail, &Statement::column_optional_text);
//   return r.finish(std::move(run));
class ColumnReader {
 public:
  explicit ColumnReader(const Statement& row) : row_(row) {}

  // Reads the next column with one of Statement's typed reads.
  template <class T, class Read>
  void read(T& out, Read read_column) {
    if (failure_) return;
    auto value = (row_.*read_column)(column_++);
    if (!value) {
      failure_ = std::move(value.error());
      return;
    }
    out = std::move(*value);
  }

  // An integer flag: true when not 0. An unreadable value fails the row.
  void read_flag(bool& out) {
    std::int64_t value = 0;
    read(value, &Statement::column_int);
    out = value != 0;
  }

  // An integer flag that never fails the row: anything but a non-zero integer is false.
  void read_lenient_flag(bool& out) {
    if (failure_) return;
    Result<std::int64_t> value = row_.column_int(column_++);
    out = value && *value != 0;
  }

  // The next read takes this column.
  void seek(int column) { column_ = column; }

  template <class T>
  Result<T> finish(T value) {
    if (failure_) return fail(std::move(*failure_));
    return value;
  }

 private:
  const Statement& row_;
  int column_ = 0;
  std::optional<AppError> failure_;
};

// Column 0 as text (names, paths, suggestions).
Result<std::string> text_row(const Statement& row);

// Column 0 as a 64-bit integer (ids and counts).
Result<std::int64_t> int_row(const Statement& row);

// An id and a text (user tags: the tag row's id and its value).
Result<std::pair<std::int64_t, std::string>> id_text_row(const Statement& row);

// An id and a blob copied byte for byte (face or person id and an embedding).
Result<std::pair<std::int64_t, std::string>> id_bytes_row(const Statement& row);

}  // namespace sorvi::db
