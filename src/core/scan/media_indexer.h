#pragma once
// Indexing one media file into the catalogue: what a row of an indexed file holds and
// when it is current. The library scan, the file watcher, the incremental_scan_paths
// command and the undo of an archive all decide by stored_row_state and write through
// the same upsert.
//
// index_media_file takes no lock beyond the CatalogDb lock each catalogue call takes,
// and reads the file between its catalogue calls: it is for a catalogue the caller has
// to itself. Whoever shares a catalogue behind SharedDb's outer lock indexes through
// shared_indexing.h instead, which reads files while the lock is free. Two callers
// indexing the same path both write through the upsert keyed by file_path; the later
// write wins. Safe from any thread.

#include <filesystem>
#include <optional>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/media_store.h"
#include "core/scan/media_reading.h"
#include "core/scan/stored_file_state.h"
#include "core/video/video_tool.h"
#include "records/media_item.h"

namespace sorvi::scan {

// What the catalogue holds for a file, measured against the file's base record.
enum class StoredRow {
  kMissing,  // no row (or the look-up failed)
  kCurrent,  // a row that still describes the file (row_freshness.h), thumbnail whole
  kStale,    // a row of an earlier version of the file, one never fully indexed, or one
             // whose thumbnail is missing or damaged (thumbnail_file.h)
};

// What the catalogue holds for the file, given what it remembers of the file's path
// (none when there is no row or the look-up failed). A row current by its stored
// values has its thumbnail file examined too (thumbnail_check.h: its type and size,
// and its two ends unless the size is the recorded one).
StoredRow stored_row_state(const std::optional<StoredFileState>& stored, const MediaItem& file);

// What the write of a file's row takes from its content beside the record; borrows the
// content's look.
db::IndexedExtras extras_of(const MediaContent& content);

// Indexes the file at `path` (a path whose text is its row's key):
// 1. builds its base record (base_media_item_for_path);
// 2. returns at once when its row is current: nothing is read or written;
// 3. otherwise reads its content (read_media_content) and writes the row with
//    upsert_indexed_media_item, which keeps the user's protection flag and every stored
//    value that indexing does not know, and keeps the thumbnail's look beside the row.
// Fails with the base record's error (nothing written) or the upsert's, no context
// added. Failures of single metadata steps only leave their fields empty, but a photo
// whose picture does not decode (no picture at all, or one cut short or damaged) fails
// with why, "cannot decode the picture: ...", after its row was written with what
// could be read, so that every caller counts it as the scan does: not indexed.
Status index_media_file(db::CatalogDb& db, const std::filesystem::path& path,
                        const std::filesystem::path& thumbs_dir,
                        const video::VideoTools& tools = {});

}  // namespace sorvi::scan
