#include "core/db/manifest_store.h"

namespace sorvi::db {

Status save_operation_manifest(CatalogDb& db, std::string_view id, std::string_view json) {
  return db.lock()->execute(
      "INSERT INTO operation_manifests (id, created_at, json, is_undone)\n"
      "VALUES (?1, datetime('now'), ?2, 0)\n"
      "ON CONFLICT(id) DO UPDATE SET json = excluded.json, created_at = excluded.created_at, "
      "is_undone = 0",
      id, json);
}

Status mark_manifest_undone(CatalogDb& db, std::string_view id) {
  return db.lock()->execute("UPDATE operation_manifests SET is_undone = 1 WHERE id = ?1", id);
}

}  // namespace sorvi::db
