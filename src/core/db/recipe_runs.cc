/*
 * Appends clean-up runs to recipe_runs and reads them back, the latest first.
 */
#include "core/db/recipe_runs.h"

#include "base/time_text.h"
#include "core/db/record_rows.h"

namespace sorvi::db {

Status record_recipe_run(CatalogDb& db, std::string_view recipe_id, bool ok,
                         std::optional<std::string_view> detail, std::int64_t affected_count) {
  const std::int64_t now = unix_now();
  // ?2 is bound once and fills both started_at and finished_at, so five values serve six columns;
  // the lock lasts until the insert has returned.
  return db.lock()->execute(
      "INSERT INTO recipe_runs (recipe_id, started_at, finished_at, ok, detail, affected_count)\n"
      "VALUES (?1, ?2, ?2, ?3, ?4, ?5)",
      recipe_id, now, ok, detail, affected_count);
}

Result<std::vector<RecipeRun>> list_recipe_runs(CatalogDb& db, std::int64_t limit) {
  // Declared before the statement, so the statement is destroyed first and the lock still covers
  // its last step.
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT id, recipe_id, started_at, finished_at, ok, detail, affected_count\n"
      "FROM recipe_runs ORDER BY started_at DESC, id DESC LIMIT ?1",
      limit);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, recipe_run_row);
}

}  // namespace sorvi::db
