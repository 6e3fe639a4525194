#pragma once
// The ids of media rows that left the library are never handed to another file. A
// media row's id is what the rest of the catalogue and the front end hold on to (a
// person's cover keeps the id of the photo chosen after the photo is gone), and SQLite
// gives a new row one past the highest id in use, so removing the newest row would give
// its id to the next file found. The highest id ever removed is kept, by a trigger on
// every delete of a media row, in the one row of the table media_id_high_water
// (one = 1, last_id); a new row takes an id above it.

#include <string>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// Creates the table and its trigger; safe to repeat. On a connection nobody else uses
// yet (the schema's migration).
Status create_retired_media_ids(Connection& connection);

// The id a new media row must take, as an SQL expression: above every id removed and
// every id set aside (archived_media.h) whenever those lie above every id in use; NULL,
// letting SQLite choose as usual, otherwise. A few index look-ups per insert.
const std::string& new_media_id_sql();

}  // namespace sorvi::db
