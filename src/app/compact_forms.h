#pragma once
// Brings the catalogue's looks, their sources and faces' embeddings to their compact
// stored forms once (core/db/stored_forms.h), saying how far it has come on standard
// error: at a million items, with half a million faces, it takes some minutes at the
// first start of a build that stores them so.
//
// On the caller's thread; takes the CatalogDb's lock for the whole of it.

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::app {

// True when it rewrote any row (the file then holds free pages worth giving back,
// upgrade_page_size). Fails with the database's error; the rows rewritten stay so.
Result<bool> compact_stored_forms(db::CatalogDb& db);

}  // namespace sorvi::app
