#pragma once
// The rule of which row each file keeps (photo_identity.h) applied to the catalogue:
// what it needs to know is gathered (the rows in question, the rows waiting for their
// pictures, the files those pictures may be in, each looked at once and hashed only
// when its size is a row's), the rule decides, and the rows are carried, set aside to
// wait, given back, joined to a copy's row or removed with their pictures. The scan
// and the file watcher settle through here. Internal to the scan.
//
// A row carried or given back keeps its id and everything on it; its thumbnail is
// renamed after its new path so that an unchanged file is not read again (a changed one
// is: its row no longer describes it). A row that waits leaves the library's tables, with what
// the user gave it, for db::kWaitingPrefix (archived_media.h); its wait lasts
// `options.wait` from the moment it was set aside. A carry that fails keeps its row
// where it was ("sorvi: carry {} -> {}: {}").

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_set>

#include "base/app_error.h"
#include "core/db/carried_rows.h"
#include "core/db_engine/catalog_db.h"
#include "core/scan/known_hashes.h"

namespace sorvi::scan {

// How long a row whose picture is nowhere to be found waits for it: a photo moved out of
// the library and back, or a copy made and its original deleted in two steps, keeps
// its row meanwhile.
inline constexpr std::chrono::seconds kGoneRowsWait = std::chrono::minutes(10);

// A row whose file is gone from its path. One missing with its folder (moved while
// nobody watched, or on a drive that is away) follows its picture only to a file
// without a describing row, and otherwise stays where it is.
struct GoneRow {
  std::int64_t id = 0;
  bool missing = false;
};

// A file whose row no longer describes it (row_describes_file).
struct StaleFile {
  std::string path;
  std::int64_t row_id = 0;
};

// A rename the watcher saw: the file that row `row_id` stood for is now at `to`.
struct SeenMove {
  std::int64_t row_id = 0;
  std::string to;
};

// The files the rows in question may find their pictures in, besides the copies the
// catalogue knows of.
struct FilesSeen {
  std::span<const std::string> unknown;  // files without a row
  std::span<const StaleFile> stale;
  std::span<const SeenMove> moved;
};

struct SettleOptions {
  std::filesystem::path thumbs_dir;
  std::chrono::seconds wait = kGoneRowsWait;
  // Whether the rows already waiting take part (and settle once their wait is over).
  bool with_waiting_rows = true;
  // Hashes of files read before the caller's lock was taken (known_hashes.h); none:
  // every file compared is hashed here. Not owned.
  const KnownHashes* hashes = nullptr;
};

struct Settled {
  std::int64_t carried = 0;  // rows that followed their pictures to other files
  std::int64_t left = 0;     // rows that left the library: set aside to wait, joined or removed
  // The rows given that did not stay where they were.
  std::unordered_set<std::int64_t> moved_on;
};

// Fails with the database's error of reading the rows (nothing changed then) or of
// setting them aside or removing them (the rows carried stay carried).
Result<Settled> settle_identities(db::CatalogDb& db, std::span<const GoneRow> gone,
                                  const FilesSeen& files, const SettleOptions& options);

// The same for the rows of `gone` and the files at `files` (existing media files, each
// once): those without a row, and those whose rows no longer describe them, are asked
// about (files_on_record.h). The watcher's batch and the indexing of named paths settle
// so before they index the files.
Result<Settled> settle_files(db::CatalogDb& db, std::span<const GoneRow> gone,
                             std::span<const std::string> files, const SettleOptions& options);

// For each row set aside (by an archive, or a move out of the library) whose file an
// undo put back, in their order: whether the file now at the row's path holds the
// picture the row remembers, so that the row may come back there. A row the file got
// meanwhile does not stand in its way (db::restore_archived_media). `hashes`: those of
// the files read before the caller's lock was taken; none: each file compared is
// hashed here.
std::vector<bool> pictures_back_in_place(db::CatalogDb& db,
                                         std::span<const db::RowContent> aside,
                                         const KnownHashes* hashes = nullptr);

}  // namespace sorvi::scan
