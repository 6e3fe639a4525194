#pragma once
// The library folders the asset scope admits, read from the catalogue on every call
// through a connection of their own: a command that holds the shared catalogue for long
// (an analysis, a face detection) must not hold up the pictures the page asks for, and
// a folder added or removed, by this process or another, counts at once.

#include <filesystem>

#include "base/app_error.h"
#include "platform/asset_scope.h"

namespace sorvi::platform {

// Opens the catalogue file (already created and brought to the current schema by the
// start-up) and returns the reader over it; the reader answers an empty list when a
// read fails. Fails with the database's error when the file cannot be opened. The
// reader is safe for concurrent use: its calls take turns on the connection.
Result<LibraryFolders> catalogue_library_folders(const std::filesystem::path& catalogue_file);

}  // namespace sorvi::platform
