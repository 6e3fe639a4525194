#pragma once
// Reading a query's rows one at a time, for figures counted as the rows go by rather
// than from a list of them. Internal to sorvi::analysis.

#include <utility>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/query_text.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {

// Runs the query on `connection` and hands each row to `visit` (a callable taking the
// statement and returning a Status), in row order. The first failing step or visit ends
// the call with its error. `visit` may run other statements on the connection.
template <class Visit>
Status for_each_row(db::Connection& connection, const db::BuiltQuery& query, Visit&& visit) {
  Result<db::Statement> statement = db::prepare_query(connection, query);
  if (!statement) return fail(std::move(statement.error()));
  for (;;) {
    Result<bool> row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
    if (Status seen = visit(std::as_const(*statement)); !seen) return seen;
  }
}

// The same under the CatalogDb's lock.
template <class Visit>
Status for_each_row(db::CatalogDb& db, const db::BuiltQuery& query, Visit&& visit) {
  auto connection = db.lock();
  return for_each_row(*connection, query, std::forward<Visit>(visit));
}

}  // namespace sorvi::analysis
