#pragma once
// The files a command may act beside when the front end names them by path. Writing
// an XMP sidecar creates a file next to the one named, so a text from the front end
// must not be able to name just any place: the path must hold no NUL character, be
// absolute and in normal form (no "." or ".." part, no repeated or trailing
// separator), and be a file of the user's library:
//   - a catalogued media file (its path compared exactly), or
//   - a copy the user's own export made: the target of a copy in one of the newest
//     kRecentManifests operations not undone. The export screen writes sidecars beside
//     its copies right after making them; looking at the newest operations only keeps
//     the check cheap for each of its thousands of calls.

#include <cstdint>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::commands {

inline constexpr std::int64_t kRecentManifests = 20;

// The form checks, run before the catalogue lock is taken. Refusals:
//   path contains a NUL character: "…"      (path_argument.h)
//   not an absolute path: "…"
//   not a normalised path: "…"
Status check_file_path_form(std::string_view path);

// The form checks, then whether the library holds the file: "not a catalogued file:
// {path}" when it does not. Takes the CatalogDb's lock for its reads.
Status check_library_file(db::CatalogDb& db, std::string_view path);

}  // namespace sorvi::commands
