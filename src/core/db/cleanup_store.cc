/*
 * Adds up clean-up counters inside the database, and stores, lists and deletes export presets. Two
 * row readers turn result rows into records by column position, so a reader and the SELECT it
 * serves must change together.
 */
#include "core/db/cleanup_store.h"

#include <algorithm>
#include <utility>

#include "base/time_text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

// Each read takes the next column, so the order here is that of the SELECT in
// get_cleanup_progress.
Result<CleanupProgress> cleanup_progress_row(const Statement& row) {
  CleanupProgress progress;
  ColumnReader r(row);
  r.read(progress.reviewed, &Statement::column_int);
  r.read(progress.archived, &Statement::column_int);
  r.read(progress.last_at, &Statement::column_optional_int);
  return r.finish(std::move(progress));
}

// Follows the column order of list_export_presets. Name, pattern and criteria are all text, so two
// of them swapped would still read without an error.
Result<ExportPreset> export_preset_row(const Statement& row) {
  ExportPreset preset;
  ColumnReader r(row);
  r.read(preset.id, &Statement::column_int);
  r.read(preset.name, &Statement::column_text);
  r.read(preset.pattern, &Statement::column_text);
  r.read(preset.criteria_json, &Statement::column_text);
  r.read(preset.created_at, &Statement::column_int);
  r.read(preset.updated_at, &Statement::column_int);
  return r.finish(std::move(preset));
}

}  // namespace

Result<CleanupProgress> get_cleanup_progress(CatalogDb& db, std::string_view category) {
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT reviewed_count, archived_count, last_at FROM cleanup_progress WHERE category = ?1",
      category);
  if (!select) return fail(std::move(select.error()));
  Result<std::optional<CleanupProgress>> progress = first_row(*select, cleanup_progress_row);
  if (!progress) return fail(std::move(progress.error()));
  return progress->value_or(CleanupProgress{});
}

Status add_cleanup_progress(CatalogDb& db, std::string_view category,
                            std::int64_t reviewed_delta, std::int64_t archived_delta) {
  const std::int64_t now = unix_now();
  // The addition happens in one statement, so no earlier read is needed and two writers cannot
  // lose each other's counts. Bare column names mean the stored row, `excluded` the values
  // offered: stored counts 10 and 4 with deltas 3 and -2 become 13 and 4. ON CONFLICT needs
  // category to be unique in the table.
  return db.lock()->execute(
      "INSERT INTO cleanup_progress (category, reviewed_count, archived_count, last_at)\n"
      "VALUES (?1, ?2, ?3, ?4)\n"
      "ON CONFLICT(category) DO UPDATE SET\n"
      "reviewed_count = reviewed_count + excluded.reviewed_count,\n"
      "archived_count = archived_count + excluded.archived_count,\n"
      "last_at = excluded.last_at",
      category, std::max<std::int64_t>(reviewed_delta, 0),
      std::max<std::int64_t>(archived_delta, 0), now);
}

Result<std::int64_t> insert_export_preset(CatalogDb& db, std::string_view name,
                                          std::string_view pattern,
                                          std::string_view criteria_json) {
  const std::int64_t now = unix_now();
  auto connection = db.lock();
  Status inserted = connection->execute(
      "INSERT INTO export_presets (name, pattern, criteria_json, created_at, updated_at)\n"
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      name, pattern, criteria_json, now, now);
  if (!inserted) return fail(std::move(inserted.error()));
  // This is the id of the connection's latest insert, so it is read under the same hold of the
  // lock; after a release, another insert could have replaced it.
  return connection->last_insert_rowid();
}

Result<std::vector<ExportPreset>> list_export_presets(CatalogDb& db) {
  auto connection = db.lock();
  // Presets updated within the same second tie on updated_at, and the id settles it: ids 4 and 5
  // with equal times come as 5, 4.
  Result<Statement> select = connection->query(
      "SELECT id, name, pattern, criteria_json, created_at, updated_at FROM export_presets "
      "ORDER BY updated_at DESC, id DESC");
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, export_preset_row);
}

Status delete_export_preset(CatalogDb& db, std::int64_t id) {
  return db.lock()->execute("DELETE FROM export_presets WHERE id = ?1", id);
}

}  // namespace sorvi::db
