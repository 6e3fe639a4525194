/*
 * Stores operation manifests in the operation_manifests table and reads back which of them undo
 * may take. Saving and marking are single statements run under a lock held just for that call,
 * while the reading functions keep the lock in a local, declared before the statement, so that it
 * outlives every step. The undoable lookup, the substring search and the listing share one meaning
 * of newest: creation time, then row id. Wherever is_undone is tested, NULL counts as not undone.
 * The listing joins two reads in one read-only transaction.
 */
#include "core/db/manifest_store.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

// Whether rows wait set aside under the id of the manifest `m`.
constexpr std::string_view kRowsAside =
    "EXISTS (SELECT 1 FROM archived_media_items AS a WHERE a.archive_id = m.id)";

// Newest first; the row id breaks ties of one second by the order of storing.
constexpr std::string_view kLatestUndoable =
    "SELECT id, json FROM operation_manifests WHERE COALESCE(is_undone, 0) = 0 "
    "ORDER BY datetime(created_at) DESC, rowid DESC LIMIT 1";

// A row of (id, json).
Result<std::pair<std::string, std::string>> manifest_row(const Statement& row) {
  // The reader moves one column on with each read, so these calls must follow the (id, json) order
  // of the select. A failed read is not checked here; it comes out of finish().
  std::pair<std::string, std::string> manifest;
  ColumnReader r(row);
  r.read(manifest.first, &Statement::column_text);
  r.read(manifest.second, &Statement::column_text);
  return r.finish(std::move(manifest));
}

// Takes a connection, not the CatalogDb, so that list_manifests can run it under the lock and
// inside the snapshot it already holds.
Result<std::optional<std::pair<std::string, std::string>>> latest_undoable(Connection& connection) {
  Result<Statement> select = connection.query(kLatestUndoable);
  if (!select) return fail(std::move(select.error()));
  return first_row(*select, manifest_row);
}

}  // namespace

Status save_operation_manifest(CatalogDb& db, std::string_view id, std::string_view json) {
  // REPLACE deletes a row stored under the id and inserts a new one, so the row id (the
  // tie-break of one second) also says that this store is the newest.
  return db.lock()->execute(
      "INSERT OR REPLACE INTO operation_manifests (id, created_at, json, is_undone)\n"
      "VALUES (?1, datetime('now'), ?2, 0)",
      id, json);
}

Result<bool> has_operation_manifest(CatalogDb& db, std::string_view id) {
  auto connection = db.lock();
  Result<Statement> select = connection->query("SELECT 1 FROM operation_manifests WHERE id = ?1", id);
  if (!select) return fail(std::move(select.error()));
  // step() tells whether a row came, which is the whole answer; the selected 1 is never read.
  return select->step();
}

Result<bool> is_manifest_undone(CatalogDb& db, std::string_view id) {
  auto connection = db.lock();
  // False covers an unknown id as well as a stored manifest not undone; has_operation_manifest
  // tells the two apart.
  Result<Statement> select = connection->query(
      "SELECT 1 FROM operation_manifests WHERE id = ?1 AND COALESCE(is_undone, 0) <> 0", id);
  if (!select) return fail(std::move(select.error()));
  return select->step();
}

Status mark_manifest_undone(CatalogDb& db, std::string_view id) {
  // The row and its text stay. The listing still shows the manifest, and partly_undone_manifests
  // can still find it.
  return db.lock()->execute("UPDATE operation_manifests SET is_undone = 1 WHERE id = ?1", id);
}

Result<std::optional<std::pair<std::string, std::string>>> latest_undoable_manifest(CatalogDb& db) {
  auto connection = db.lock();
  return latest_undoable(*connection);
}

Result<bool> recent_manifests_contain(CatalogDb& db, std::string_view text, std::int64_t newest) {
  auto connection = db.lock();
  // The inner LIMIT cuts the window before the text is searched: with `newest` 3, a match in the
  // fourth manifest is not found. Moving the instr() test inside would search all manifests
  // instead.
  Result<Statement> select = connection->query(
      "SELECT 1 FROM (SELECT json FROM operation_manifests WHERE COALESCE(is_undone, 0) = 0 "
      "ORDER BY datetime(created_at) DESC, rowid DESC LIMIT ?2) WHERE instr(json, ?1) > 0 LIMIT 1",
      text, newest);
  if (!select) return fail(std::move(select.error()));
  return select->step();
}

Result<std::vector<std::pair<std::string, std::string>>> partly_undone_manifests(CatalogDb& db) {
  auto connection = db.lock();
  // The alias m is needed because kRowsAside refers to m.id.
  Result<Statement> select = connection->query(fmt::format(
      "SELECT id, json FROM operation_manifests AS m WHERE COALESCE(is_undone, 0) != 0 AND {} "
      "ORDER BY datetime(created_at), rowid",
      kRowsAside));
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, manifest_row);
}

Result<std::vector<ManifestListRow>> list_manifests(CatalogDb& db, std::uint32_t limit) {
  // Both reads see one snapshot, so that they agree while other connections write.
  auto connection = db.lock();
  Result<Transaction> snapshot = Transaction::begin_read_only(*connection);
  if (!snapshot) return fail(std::move(snapshot.error()));
  Result<std::optional<std::pair<std::string, std::string>>> newest = latest_undoable(*connection);
  if (!newest) return fail(std::move(newest.error()));
  // Empty when every manifest is undone; then no row gets can_undo.
  const std::optional<std::string> newest_id =
      *newest ? std::optional<std::string>((*newest)->first) : std::nullopt;
  // Columns by index: 0 id, 1 created_at, 2 json, 3 undone, 4 rows aside. The row reader below
  // seeks by these numbers, so change both together.
  Result<Statement> select = connection->query(
      fmt::format("SELECT id, created_at, json, COALESCE(is_undone, 0), {} FROM "
                  "operation_manifests AS m ORDER BY datetime(created_at) DESC, rowid DESC "
                  "LIMIT ?1",
                  kRowsAside),
      std::clamp<std::uint32_t>(limit, 1, kMaxListedManifests));
  if (!select) return fail(std::move(select.error()));
  Result<std::vector<ManifestListRow>> rows = collect_rows(*select, [&](const Statement& row) -> Result<ManifestListRow> {
    ManifestListRow manifest;
    ColumnReader r(row);
    r.read(manifest.id, &Statement::column_text);
    // Jumps to the two flags at 3 and 4; the later seek(1) goes back for the texts at 1 and 2.
    r.seek(3);
    r.read_flag(manifest.undone);
    bool rows_aside = false;
    r.read_flag(rows_aside);
    // The newest undoable manifest may lie beyond the limit. With limit 1 and the latest manifest
    // undone, the one listed row has can_undo false although an older manifest can be undone.
    manifest.can_undo = !manifest.undone && newest_id && manifest.id == *newest_id;
    manifest.partly_undone = manifest.undone && rows_aside;
    r.seek(1);
    r.read(manifest.created_at, &Statement::column_text);
    r.read(manifest.json, &Statement::column_text);
    return r.finish(std::move(manifest));
  });
  // The select must be finished before the commit, since SQLite keeps a read snapshot open while a
  // statement is still reading.
  select->reset();
  if (Status ended = snapshot->commit(); !ended) return fail(std::move(ended.error()));
  return rows;
}

}  // namespace sorvi::db
