#pragma once
// A count of the changes to what the duplicate analysis reads to decide which rows it
// compares: which rows there are and in what order, their content and difference
// hashes, media types and capture times (with what tells a camera's own time), their
// file times and thumbnails, and the stored looks. Triggers in the catalogue count every
// such change, whoever commits it (this process, `sorvi invoke`, a scan's connection),
// so a kept result of the analysis is known to be stale without reading the library
// again. Changes to other columns (faces, labels, embeddings, places, protection) are
// not counted: a kept result compares the few rows it grouped by value instead.
//
// Table grouping_inputs: one row, generation (an integer drawn at random at every
// change). Drawn, not counted: two equal generations mean the same state of the rows
// even across a copy of the file put back and changed otherwise since, so a result kept
// on disk between starts can rely on it (kept_run_file.h).

#include <cstdint>
#include <optional>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// Safe to repeat. Adds the counting table and its triggers where they are missing.
Status count_grouping_input_changes(Connection& connection);

// The count now; none in a catalogue without the table (made by a newer build), where
// no change can be told. Takes the CatalogDb's lock for the one statement; fails with
// the database's error.
Result<std::optional<std::int64_t>> grouping_inputs_generation(CatalogDb& db);

// The same on a connection whose CatalogDb lock the caller holds: inside a transaction,
// the generation no other writer can change before it ends.
Result<std::optional<std::int64_t>> grouping_inputs_generation_on(Connection& connection);

}  // namespace sorvi::db
