#pragma once
// Operation manifests: the JSON text of the file operations one applied plan or
// archive carried out, kept so that undo can walk them backwards. A manifest is
// undoable until it is marked undone. Texts are stored as given; nothing here reads
// them.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError.

#include <string_view>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::db {

// Stores the manifest under the id, created now and not undone. An id already stored
// gets the new text, a new creation time and is undoable again.
Status save_operation_manifest(CatalogDb& db, std::string_view id, std::string_view json);

// Marks the manifest undone; an unknown id changes nothing and is no error.
Status mark_manifest_undone(CatalogDb& db, std::string_view id);

}  // namespace sorvi::db
