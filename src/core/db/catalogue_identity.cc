/*
 * Draws a random id for the catalogue once and reads it back later. The draw goes through
 * migration_step, with a test that is true while the table is missing; the read looks for the
 * table first, so a catalogue without it gives none and not an error.
 */
#include "core/db/catalogue_identity.h"

#include <string_view>

#include "core/db_engine/migration_step.h"

namespace sorvi::db {
namespace {

// The CHECK allows no key but 0, so a second row cannot exist, and OR IGNORE leaves an id already
// drawn. 16 random bytes give 32 hexadecimal digits.
constexpr std::string_view kTable =
    "CREATE TABLE IF NOT EXISTS catalogue_identity ("
    "only_row INTEGER PRIMARY KEY CHECK (only_row = 0), id TEXT NOT NULL);"
    "INSERT OR IGNORE INTO catalogue_identity (only_row, id) "
    "VALUES (0, lower(hex(randomblob(16))));";

}  // namespace

Status draw_catalogue_identity(Connection& connection) {
  return migration_step(
      connection,
      [](Connection& c) -> Result<bool> {
        Result<bool> table = has_schema_object(c, "table", "catalogue_identity");
        if (!table) return fail(std::move(table.error()));
        return !*table;
      },
      [](Connection& c) -> Status { return c.exec(kTable); });
}

Result<std::optional<std::string>> catalogue_identity(CatalogDb& db) {
  auto connection = db.lock();
  Result<bool> table = has_schema_object(*connection, "table", "catalogue_identity");
  if (!table) return fail(std::move(table.error()));
  if (!*table) return std::optional<std::string>();
  Result<Statement> select =
      connection->query("SELECT id FROM catalogue_identity WHERE only_row = 0");
  if (!select) return fail(std::move(select.error()));
  Result<bool> row = select->step();
  if (!row) return fail(std::move(row.error()));
  // A table without its row counts as no identity too.
  if (!*row) return std::optional<std::string>();
  Result<std::string> id = select->column_text(0);
  if (!id) return fail(std::move(id.error()));
  return std::optional<std::string>(std::move(*id));
}

}  // namespace sorvi::db
