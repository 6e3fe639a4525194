#pragma once
// What the catalogue's rows say of a set of files on disk: which have no row, and which
// have a row that no longer describes them (another file put at the path: names
// swapped, a file saved or renamed over it, or the file written anew). Those are what
// the rule of which row each file keeps is asked about (identity_settlement.h).
// Internal to the scan.

#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/scan/identity_settlement.h"

namespace sorvi::scan {

struct FilesOnRecord {
  std::vector<std::string> unknown;
  std::vector<StaleFile> stale;
};

// Sorts `files` by their rows. A file that cannot be examined now is neither: it is
// indexed, or fails, later. Fails with the database's error of reading the rows.
Result<FilesOnRecord> files_on_record(db::CatalogDb& db, std::span<const std::string> files);

}  // namespace sorvi::scan
