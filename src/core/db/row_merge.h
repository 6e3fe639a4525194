#pragma once
// One picture's two rows made one: a row gives another row of the same picture what it
// holds of the user's, and goes. Used when a deleted copy's row joins its surviving
// twin, when a row set aside comes back to a file that got a row meanwhile, and when a
// row gives way to the row of a file saved over its own.
//
// What comes along, without doubling anything the other row holds already: the tags it
// lacks; protection when either was protected; the curation label, clean-up review and
// a capture kind chosen by hand, where it has none; the manual person links it lacks;
// the person and memory covers. Of the named faces, one per box: a named face whose box
// overlaps (db::kSameFaceOverlap) no face of the other row comes along; over an unnamed
// face it names that face; over a named one it adds nothing. The other faces go with the
// row, and their preview files are listed for removal after the commit.

#include <cstdint>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// Inside a transaction on `connection`: row `from` gives row `into` what it holds of the
// user's and is removed with its tags, faces and links. The preview files of the faces
// removed are appended to `previews`. Fails with the database's error.
Status merge_row_into(Connection& connection, std::int64_t from, std::int64_t into,
                      std::vector<std::string>& previews);

// Inside a transaction: removes the row with its tags; its faces, looks and links go
// with it, the preview files of its faces appended to `previews`.
Status remove_media_row(Connection& connection, std::int64_t id,
                        std::vector<std::string>& previews);

}  // namespace sorvi::db
