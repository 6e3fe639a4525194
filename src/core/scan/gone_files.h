#pragma once
// After a scan's walk, the rows that no longer describe a library file leave the
// catalogue: a file deleted while the application was closed would otherwise keep its
// row for ever, since the watcher never saw it go. Internal to the scan.
//
// For each root the walk took (as the walk spells its files), each row below it that
// the walk did not list is examined:
// - a row inside the data folder (data_folder.h) goes: that folder is no part of the
//   library (a root inside the data folder is left alone, as the walk leaves it);
// - a row whose file lstat() confirms gone (no such entry) goes when the file's own
//   folder still exists and the walk found at least one of the root's catalogued files
//   in place. A drive that is not mounted, whose mount point is empty or missing, so
//   removes nothing; nor does a file that cannot be examined (no permission, an I/O
//   error), nor a link, which the walk never lists.
// With each row go its tags, faces, person links, face preview files and cover uses.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/app_error.h"
#include "core/db/catalog_db.h"
#include "core/scan/data_folder.h"

namespace sorvi::scan {

// `listed` is the walk's file list for `roots`. Returns the rows removed, or the
// database's error (no row is removed then).
Result<std::int64_t> remove_rows_of_gone_files(db::CatalogDb& db,
                                               std::span<const std::string> roots,
                                               std::span<const std::filesystem::path> listed,
                                               const DataFolder& data_folder,
                                               const std::filesystem::path& face_preview_dir);

}  // namespace sorvi::scan
