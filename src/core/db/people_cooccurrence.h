#pragma once
// Who appears beside whom: the people found in the same media as a given person.

#include <cstdint>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/people_records.h"

namespace sorvi::db {

// Every other person with a detected face in a media item where `person_id` has one,
// with the number of such items (each counted once, however many faces it holds), most
// shared first, at most `limit` held to 1..50. Links made by hand do not count. Takes
// the CatalogDb's lock for the statement; fails with the database's error.
Result<std::vector<CoOccurringPerson>> co_occurring_people(CatalogDb& db, std::int64_t person_id,
                                                           std::int64_t limit);

}  // namespace sorvi::db
