#pragma once
// Reading many rows into a list of their own size: counted first (or bounded from
// above), so that each row is read into its final place. A third of a million rows
// grown into a list would be moved once and a half more on average, and held twice
// over while the list grows. Internal to sorvi::analysis.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {

// The rows of `rows`, as many as `count` counts at most reserved, each filled in its
// place by `fill(statement, row)` (returning a Status). The first failing step or fill
// ends the read with its error.
template <class Row, class Fill>
Result<std::vector<Row>> read_counted_rows(db::Connection& connection, const db::BuiltQuery& count,
                                           const db::BuiltQuery& rows, Fill&& fill) {
  Result<db::Statement> counting = db::prepare_query(connection, count);
  if (!counting) return fail(std::move(counting.error()));
  Result<std::optional<std::int64_t>> counted =
      db::first_row(*counting, [](const db::Statement& row) { return row.column_int(0); });
  if (!counted) return fail(std::move(counted.error()));
  Result<db::Statement> statement = db::prepare_query(connection, rows);
  if (!statement) return fail(std::move(statement.error()));
  std::vector<Row> out;
  out.reserve(static_cast<std::size_t>(counted->value_or(0)));
  for (;;) {
    Result<bool> step = statement->step();
    if (!step) return fail(std::move(step.error()));
    if (!*step) return out;
    if (Status filled = fill(std::as_const(*statement), out.emplace_back()); !filled) {
      return fail(std::move(filled.error()));
    }
  }
}

}  // namespace sorvi::analysis
