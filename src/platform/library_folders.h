#pragma once
// The library folders the asset scope admits, read from the catalogue on every call
// through the catalogue's read-only connections: a command that holds the shared
// catalogue for long (an analysis, a face detection) must not hold up the pictures the
// page asks for, and a folder added or removed, by this process or another, counts at
// once.

#include <memory>

#include "core/db_engine/catalog_readers.h"
#include "platform/asset_scope.h"

namespace sorvi::platform {

// The reader over the catalogue's read-only connections; it answers an empty list when a
// read fails. Safe for concurrent use.
LibraryFolders catalogue_library_folders(std::shared_ptr<db::CatalogReaders> readers);

}  // namespace sorvi::platform
