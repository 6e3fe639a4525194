#pragma once
// A catalogue's identity: a random text drawn once, when the file first meets this
// build, and kept in it for good. What is kept outside the catalogue about its content
// (the duplicate analysis's last run, kept between starts) names it, so that a catalogue
// put in another's place (a reset, another library's file copied in) never takes what
// was kept of the one before. A copy of the file (a backup put back) keeps it: it is the
// same catalogue, as it was.
//
// Table catalogue_identity: one row, id (32 hexadecimal digits).

#include <optional>
#include <string>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// Safe to repeat. Adds the table with a freshly drawn id where it is missing.
Status draw_catalogue_identity(Connection& connection);

// The identity; none in a catalogue without it (made by a newer build that dropped it).
// Takes the CatalogDb's lock for the one statement; fails with the database's error.
Result<std::optional<std::string>> catalogue_identity(CatalogDb& db);

}  // namespace sorvi::db
