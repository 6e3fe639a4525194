#pragma once
// The counts the people and settings screens show of the whole catalogue: detected
// faces, those that belong to nobody, and the items with faces.

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/media_filter.h"
#include "records/people_records.h"

namespace sorvi::db {

// Faces are counted over every item; items with faces (a face count above 0) over the
// items the filter keeps. Takes the CatalogDb's lock for its statements; fails with the
// database's error.
Result<PeopleFigures> people_figures(CatalogDb& db, const MediaFilter& filter);

}  // namespace sorvi::db
