#pragma once
// Operation manifests: the JSON text of the file operations one applied plan or
// archive carried out, kept so that undo can walk them backwards. A manifest is
// undoable until it is marked undone. Texts are stored as given; nothing here reads
// them (but for the substring search below). Newest means the latest creation time (to the second), and of manifests created
// in the same second the one stored last (storing an id again counts as storing it
// last).
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// Stores the manifest under the id, created now and not undone. An id already stored
// gets the new text, a new creation time and is undoable again.
Status save_operation_manifest(CatalogDb& db, std::string_view id, std::string_view json);

// Whether a manifest is stored under the id (undone or not).
Result<bool> has_operation_manifest(CatalogDb& db, std::string_view id);

// Whether a manifest is stored under the id and marked undone.
Result<bool> is_manifest_undone(CatalogDb& db, std::string_view id);

// Marks the manifest undone; an unknown id changes nothing and is no error.
Status mark_manifest_undone(CatalogDb& db, std::string_view id);

// (id, text) of the newest manifest not undone, or none.
Result<std::optional<std::pair<std::string, std::string>>> latest_undoable_manifest(CatalogDb& db);

struct ManifestListRow {
  std::string id;
  std::string created_at;  // UTC "YYYY-MM-DD HH:MM:SS"
  std::string json;
  bool undone = false;
  bool can_undo = false;  // the newest manifest not undone: what undo takes next
  // Undone, but rows of files that came back still wait set aside under its id
  // (archived_media.h): putting them back failed, and is tried again.
  bool partly_undone = false;
};

// (id, text) of each manifest marked undone under whose id rows still wait set aside,
// oldest first.
Result<std::vector<std::pair<std::string, std::string>>> partly_undone_manifests(CatalogDb& db);

// Whether one of the `newest` latest manifests not undone holds `text` (a plain
// substring search of the stored texts).
Result<bool> recent_manifests_contain(CatalogDb& db, std::string_view text, std::int64_t newest);

// The newest manifests first, at most `limit` raised to 1 and cut to 100.
Result<std::vector<ManifestListRow>> list_manifests(CatalogDb& db, std::uint32_t limit);
inline constexpr std::uint32_t kMaxListedManifests = 100;

}  // namespace sorvi::db
