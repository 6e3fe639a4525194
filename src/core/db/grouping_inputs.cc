#include "core/db/grouping_inputs.h"

#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db_engine/migration_step.h"

namespace sorvi::db {
namespace {

constexpr std::string_view kTable =
    "CREATE TABLE IF NOT EXISTS grouping_inputs ("
    "only_row INTEGER PRIMARY KEY CHECK (only_row = 0), generation INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO grouping_inputs (only_row, generation) VALUES (0, random());";

// A fresh draw rather than one more: a copy of the catalogue put back (a restore) and
// changed otherwise than the original never comes to a generation a kept result read
// from the original, as counting on from the copy's count would.
constexpr std::string_view kCount = "UPDATE grouping_inputs SET generation = random();";

// The columns of media_items whose change may change which rows are compared, or what a
// stored look counts for. The rows compared are read again by value, so a column only
// their comparison reads (sizes, blur, faces) need not be here.
constexpr std::array kCountedColumns = {
    std::string_view("id"),          std::string_view("media_type"),
    std::string_view("file_hash"),   std::string_view("phash"),
    std::string_view("captured_at"), std::string_view("camera_model"),
    std::string_view("dated_by_file_time"), std::string_view("modified_at"),
    std::string_view("thumbnail_path")};

constexpr std::array kTriggers = {
    std::string_view("grouping_input_added"),   std::string_view("grouping_input_removed"),
    std::string_view("grouping_input_changed"), std::string_view("grouping_look_added"),
    std::string_view("grouping_look_changed"),  std::string_view("grouping_look_removed")};

std::string triggers_sql() {
  std::string changed;
  for (std::string_view column : kCountedColumns) {
    if (!changed.empty()) changed += " OR ";
    changed += fmt::format("OLD.{0} IS NOT NEW.{0}", column);
  }
  return fmt::format(
      "CREATE TRIGGER IF NOT EXISTS grouping_input_added AFTER INSERT ON media_items "
      "BEGIN {0} END;"
      "CREATE TRIGGER IF NOT EXISTS grouping_input_removed AFTER DELETE ON media_items "
      "BEGIN {0} END;"
      "CREATE TRIGGER IF NOT EXISTS grouping_input_changed AFTER UPDATE OF {1} ON media_items "
      "WHEN {2} BEGIN {0} END;"
      "CREATE TRIGGER IF NOT EXISTS grouping_look_added AFTER INSERT ON look_signatures "
      "BEGIN {0} END;"
      "CREATE TRIGGER IF NOT EXISTS grouping_look_changed AFTER UPDATE ON look_signatures "
      "BEGIN {0} END;"
      "CREATE TRIGGER IF NOT EXISTS grouping_look_removed AFTER DELETE ON look_signatures "
      "BEGIN {0} END;",
      kCount, fmt::join(kCountedColumns, ", "), changed);
}

// Whether the trigger exists and draws a new generation (an older build's counted on).
Result<bool> trigger_draws(Connection& c, std::string_view name) {
  Result<Statement> select =
      c.query("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1", name);
  if (!select) return fail(std::move(select.error()));
  Result<bool> row = select->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return false;
  Result<std::string> sql = select->column_text(0);
  if (!sql) return fail(std::move(sql.error()));
  return sql->find("random()") != std::string::npos;
}

}  // namespace

Status count_grouping_input_changes(Connection& connection) {
  return migration_step(
      connection,
      [](Connection& c) -> Result<bool> {
        // A file without the looks' table is left without the count: nothing is kept
        // for it.
        Result<bool> looks = has_schema_object(c, "table", "look_signatures");
        if (!looks) return fail(std::move(looks.error()));
        if (!*looks) return false;
        Result<bool> table = has_schema_object(c, "table", "grouping_inputs");
        if (!table) return fail(std::move(table.error()));
        if (!*table) return true;
        for (std::string_view name : kTriggers) {
          Result<bool> drawn = trigger_draws(c, name);
          if (!drawn) return fail(std::move(drawn.error()));
          if (!*drawn) return true;
        }
        return false;
      },
      [](Connection& c) -> Status {
        if (Status made = c.exec(kTable); !made) return made;
        // Triggers of an older build counted on by one: made again to draw, and the
        // count drawn afresh, so that no copy made before (or restored after) this step
        // shares a generation with the file from here on.
        for (std::string_view name : kTriggers) {
          if (Status dropped = c.exec(fmt::format("DROP TRIGGER IF EXISTS {};", name)); !dropped) {
            return dropped;
          }
        }
        if (Status made = c.exec(triggers_sql()); !made) return made;
        return c.exec(kCount);
      });
}

Result<std::optional<std::int64_t>> grouping_inputs_generation(CatalogDb& db) {
  auto connection = db.lock();
  return grouping_inputs_generation_on(*connection);
}

Result<std::optional<std::int64_t>> grouping_inputs_generation_on(Connection& connection) {
  Result<bool> table = has_schema_object(connection, "table", "grouping_inputs");
  if (!table) return fail(std::move(table.error()));
  if (!*table) return std::optional<std::int64_t>();
  Result<Statement> select =
      connection.query("SELECT generation FROM grouping_inputs WHERE only_row = 0");
  if (!select) return fail(std::move(select.error()));
  Result<bool> row = select->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return std::optional<std::int64_t>();
  Result<std::int64_t> generation = select->column_int(0);
  if (!generation) return fail(std::move(generation.error()));
  return std::optional<std::int64_t>(*generation);
}

}  // namespace sorvi::db
