#pragma once
// One step of the schema's migration, safe when several connections open an older
// catalogue at once: the window's and `sorvi invoke`'s, a scan's private one. Each
// step looks for what it adds (a column, a table, an index, a trigger) inside the write
// transaction that adds it, so a second open waits for the first and then finds the
// work done, instead of adding the same column again and failing ("duplicate column
// name"). A file that already has everything is only read: the first look runs
// outside any transaction, and opening a current catalogue never takes the write lock.
//
// Runs on the caller's connection and thread; no locking of its own.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// Runs `make` when `lacking` says the file still lacks what it adds: looked at once
// outside, then again after the write transaction has begun, and `make` runs inside
// that transaction, which commits when it succeeds. A failure of either look, of the
// transaction or of `make` leaves the file as it was and is returned. Inside a
// transaction already open, the step is a savepoint of it.
Status migration_step(Connection& connection,
                      const std::function<Result<bool>(Connection&)>& lacking,
                      const std::function<Status(Connection&)>& make);

// Whether the table has a column of exactly that name (letter case included). The
// table name is put into the SQL verbatim: callers pass fixed texts only.
Result<bool> has_column(Connection& connection, std::string_view table,
                        std::string_view column);

// Whether the schema holds an object of that type ("table", "index", "trigger") and
// name.
Result<bool> has_schema_object(Connection& connection, std::string_view type,
                               std::string_view name);

// Adds the column to the table when no column has exactly that name (letter case
// included), as one migration step; `fill` runs in the same transaction after the
// column is added, so the rows already there get their values exactly once: an open
// that finds the column never skips them. Table, column and declaration are put into
// the SQL verbatim: callers pass fixed texts only. Fails with the database's error.
Status add_column_if_missing(Connection& connection, std::string_view table,
                             std::string_view column, std::string_view declaration,
                             std::span<const std::string> fill = {});

}  // namespace sorvi::db
