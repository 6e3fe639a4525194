/*
 * Changes the schema only where something is lacking: migration_step looks, opens a transaction,
 * looks again and then makes the change. add_column_if_missing hands it both callbacks, with
 * has_column as the look and ALTER TABLE plus the fill statements as the change. Both callbacks
 * are given the connection the transaction was begun on, so what they do through it commits or is
 * undone together.
 */
#include "core/db_engine/migration_step.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include "base/panic.h"

namespace sorvi::db {

Status migration_step(Connection& connection,
                      const std::function<Result<bool>(Connection&)>& lacking,
                      const std::function<Status(Connection&)>& make) {
  Result<bool> needed = lacking(connection);
  if (!needed) return fail(std::move(needed.error()));
  if (!*needed) return {};
  // A statement of this connection still reading would make the write below fail at
  // once, without waiting for another opener's, whenever that one wrote meanwhile.
  if (!connection.in_transaction() &&
      sqlite3_txn_state(connection.handle(), nullptr) != SQLITE_TXN_NONE) {
    panic("a migration step begun while a statement still reads");
  }
  Result<Transaction> transaction = Transaction::begin(connection);
  if (!transaction) return fail(std::move(transaction.error()));
  // Another connection may have made the change while this one waited for the lock.
  needed = lacking(connection);
  if (!needed) return fail(std::move(needed.error()));
  if (*needed) {
    // Returning here skips the commit, so a change made only in part, such as a column added but
    // not yet filled, is not kept.
    if (Status made = make(connection); !made) return made;
  }
  // Also reached when the second look finds the work done; the commit then has nothing to write.
  return transaction->commit();
}

Result<bool> has_column(Connection& connection, std::string_view table,
                        std::string_view column) {
  Result<Statement> info = connection.prepare(fmt::format("PRAGMA table_info({})", table));
  if (!info) return fail(std::move(info.error()));
  for (;;) {
    Result<bool> row = info->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return false;
    // Column 1 of table_info holds the column's name; column 0 is its position.
    Result<std::string> name = info->column_text(1);
    if (!name) return fail(std::move(name.error()));
    if (*name == column) return true;
  }
}

Result<bool> has_schema_object(Connection& connection, std::string_view type,
                               std::string_view name) {
  Result<Statement> select = connection.query(
      "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2", type, name);
  if (!select) return fail(std::move(select.error()));
  // A row comes back only for a match, so whether step finds one is the answer.
  return select->step();
}

Status add_column_if_missing(Connection& connection, std::string_view table,
                             std::string_view column, std::string_view declaration,
                             std::span<const std::string> fill) {
  return migration_step(
      connection,
      [&](Connection& c) -> Result<bool> {
        Result<bool> present = has_column(c, table, column);
        if (!present) return fail(std::move(present.error()));
        return !*present;
      },
      [&](Connection& c) -> Status {
        Status added =
            c.exec(fmt::format("ALTER TABLE {} ADD COLUMN {} {}", table, column, declaration));
        if (!added) return added;
        // A failing statement fails the whole step and takes the new column with it, so the next
        // open finds it lacking and runs every fill statement again.
        for (const std::string& statement : fill) {
          if (Status filled = c.exec(statement); !filled) return filled;
        }
        return {};
      });
}

}  // namespace sorvi::db
