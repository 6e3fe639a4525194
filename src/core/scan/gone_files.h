#pragma once
// After a scan's walk, the rows of files the walk did not list are settled: a file
// deleted while the application was closed would otherwise keep its row for ever, since
// the watcher never saw it go; one renamed or moved meanwhile would lose everything its
// row holds to a new, empty row at its new path. Internal to the scan.
//
// For each root the walk took (as the walk spells its files), each row below it that
// the walk did not list is examined:
// - a row inside the data folder (data_folder.h) goes: that folder is no part of the
//   library (a root inside the data folder is left alone, as the walk leaves it);
// - a row whose file is confirmed gone (no such entry) from a folder that still exists
//   is gone, unless the folder is away. A folder is away, and its files with it, when it
//   now lies on another device than the one the row recorded for its file (a drive that
//   was mounted on it and is now unmounted, or another drive mounted there) unless a
//   file of that folder in place was recorded on the row's device (the same drive,
//   numbered anew); and when it is empty now and either a drive is mounted on it or the
//   row recorded no device;
// - a row whose folder is gone too is missing: its folder was moved or renamed, or lies
//   on a drive that is away.
// A file that cannot be examined (no permission, an I/O error) and a link, which the
// walk never lists, are neither.
//
// What becomes of each of those rows, and of the rows of listed files that no longer
// describe them, is the rule of which row each file keeps (photo_identity.h),
// applied by identity_settlement.h: a row follows its picture to its new path, with
// its thumbnail renamed after it (`thumbs_dir`) so that the file need not be read
// again; a gone row whose picture is nowhere to be found waits for it (`wait`) and then
// goes with its tags, faces, person links, face preview files (in its "face_previews")
// and cover uses, or joins an identical copy. Rows whose root has none of its
// catalogued files in place, and missing rows, never go: they follow their pictures
// only to files without a describing row, and otherwise stay.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/scan/data_folder.h"
#include "core/scan/file_system_view.h"
#include "core/scan/known_hashes.h"
#include "core/scan/library_on_record.h"

namespace sorvi::scan {

struct SettledRows {
  std::int64_t carried = 0;
  std::int64_t removed = 0;  // set aside to wait, joined to a copy or removed
  // The folders out of reach whose rows stay, sorted: a root that exists but of whose
  // catalogued files none is in place (a drive away from its mount point), a folder
  // that is away, and the topmost gone folder of rows that stay missing (a drive
  // mounted below a root, or a folder moved or deleted without its files being found
  // elsewhere). A root that is no folder at all is not named here (library_walker.h's
  // missing_roots names it).
  std::vector<std::string> out_of_reach;
};

// `record` holds the walk's files for `roots` with their rows, read in the same turn at
// the library as this call. A failure to carry one row keeps that row and is written to
// standard error ("sorvi: carry {} -> {}: {}"); the call fails only with the database's
// error of reading the rows, setting them aside or removing them. `hashes`
// (files_to_hash_for_settling) spares it reading files; without them it hashes the files
// it compares itself.
Result<SettledRows> settle_rows_of_missing_files(db::CatalogDb& db,
                                                 std::span<const std::string> roots,
                                                 const LibraryOnRecord& record,
                                                 const DataFolder& data_folder,
                                                 const std::filesystem::path& thumbs_dir,
                                                 const FileSystemView& files,
                                                 std::chrono::seconds wait,
                                                 const KnownHashes* hashes = nullptr);

// The files whose hashes settling the rows below `roots` compares with rows whose files
// are gone or that wait for their pictures, to be read before the turn that settles
// them, so that it reads no file: every listed file without a describing row, and every
// file whose row has the content of such a row, when its size is one of those rows' with
// a hash, where settling with `wait` compares it; a few more than settling may ask for. None when every row below the roots has
// its file listed and no row waits (the usual rescan); a failure to read the rows gives
// none either (settling then hashes what it needs).
std::vector<std::string> files_to_hash_for_settling(db::CatalogDb& db,
                                                    std::span<const std::string> roots,
                                                    const LibraryOnRecord& record,
                                                    const DataFolder& data_folder,
                                                    std::chrono::seconds wait);

}  // namespace sorvi::scan
