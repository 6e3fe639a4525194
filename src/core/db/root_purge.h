#pragma once
// Removing a library folder's media from the catalogue.

#include <cstdint>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/media_removal.h"

namespace sorvi::db {

// Whether `file_path` lies under `root` (the folder itself included): both split into
// components at "/", repeated separators and "." components not counted, the root's
// components matched one by one, byte for byte. So /photos covers /photos/a.jpg and
// /photos//2020/./b.jpg but never /photos2/c.jpg, and a trailing "/" on the root
// changes nothing. An absolute root never covers a relative path.
bool path_is_under_root(std::string_view file_path, std::string_view root);

// Removes every media row under the root (trimmed of white space first) with its tags,
// faces and manual person links, in one transaction: all rows or none; memory covers
// that used a removed row become NULL. Touches no file: the face previews of the rows
// removed that no face names any more are returned (remove_media_rows), for the caller
// to remove once it holds no lock; a failure leaves them all. Thumbnails stay.
//
// A root that is blank after trimming would cover every path; it is refused with
// "refusing to purge a blank library root".
Result<RemovedRows> purge_media_under_root(CatalogDb& db, std::string_view root);

}  // namespace sorvi::db
