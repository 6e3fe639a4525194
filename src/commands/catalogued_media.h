#pragma once
// The media item a command names by its file path. A command that acts on a file it
// was given by path (writing beside it, reading it with an outside tool) acts only on
// files the catalogue holds: the path must hold no NUL character, be absolute and in
// normal form (no "." or ".." part, no repeated or trailing separator), and equal a
// catalogued file path exactly. A text of the front end therefore never reaches a file
// the user did not add to their library.

#include <string_view>

#include "base/app_error.h"
#include "core/db/catalog_db.h"
#include "records/media_item.h"

namespace sorvi::commands {

// The form checks, run before the catalogue lock is taken. Refusals:
//   path contains a NUL character: "…"      (path_argument.h)
//   not an absolute path: "…"
//   not a normalised path: "…"
Status check_media_path_form(std::string_view path);

// The catalogued item whose file path equals `path`, after the form checks; "not a
// catalogued file: {path}" when there is none. Takes the CatalogDb's lock for the look-up.
Result<MediaItem> catalogued_media_at(db::CatalogDb& db, std::string_view path);

}  // namespace sorvi::commands
