#pragma once
// The device (file system) on which each media file was last found, kept in
// media_items.file_device. A scan compares it with the device of the folder a missing
// file was in: a drive that was mounted on that folder and is now unmounted, or one
// swapped for another, leaves the folder on another device, and its files are away,
// not gone. Rows indexed outside a scan have none until the next scan finds them.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

struct FileDevice {
  std::string_view file_path;
  std::int64_t device = 0;  // st_dev, its bits kept as they are
};

// Records each file's device on the row of its path, in one transaction under the
// CatalogDb's lock: all of them or, on a failure, none (the database's error). A row
// that holds that device already is not written; a path without a row is passed over.
Status record_file_devices(CatalogDb& db, std::span<const FileDevice> devices);

}  // namespace sorvi::db
