#pragma once
// Rows whose files are gone, carried over to the files that now hold their content: a
// file renamed or moved while nobody watched it (the scan), or moved across drives or
// by a copy and a delete, which the change notifier reports as a new file and a deleted
// one (the watcher). The row keeps its id and everything on it; its thumbnail is
// renamed after the new path, so an unchanged file is not read again. Internal to the
// scan.
//
// The files compared with the gone rows (carry_over.h) are the given files the
// catalogue has no row for, the given files whose rows no longer describe them, and
// every existing file whose row has a gone row's content (db::rows_with_content). A
// gone row whose likeliest file has a row holding something of the user's (a file the
// user tagged at its new path before the old row was settled) gives that row what it
// holds of the user's and goes (db::WhenTaken::kYield). A row whose file is still at its path but no longer
// describes it (a stale file's row) counts as gone as well: it follows its content when
// that is found elsewhere (names swapped or rotated), and otherwise stays with its file,
// as an edit in place does. When a gone row's content is found only at such a file
// whose own row stays and holds something of the user's (a file saved over that row's
// own), that row keeps its place and takes what the gone row holds of the user's
// (db::WhenTaken::kYield); a row that holds nothing of the user's gives way to the gone
// row. A carry that fails keeps its row where it was ("sorvi: carry {} -> {}: {}").

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_set>

#include "base/app_error.h"
#include "core/db/catalog_db.h"
#include "core/scan/known_hashes.h"

namespace sorvi::scan {

// A row whose file is gone. One whose folder is gone too may be on a drive that is away
// and merely look like another file found elsewhere (a backup copy with its row): it is
// carried only to a file that has no row of its own, or whose row no longer describes it.
struct GoneRow {
  std::int64_t id = 0;
  bool new_files_only = false;
};

// A file whose row no longer describes it (row_describes_file).
struct StaleFile {
  std::string path;
  std::int64_t row_id = 0;
};

// The files the gone rows may go to.
struct FilesToTake {
  // Files the catalogue has no row for, or only a first one this scan seeded.
  std::span<const std::string> unknown;
  std::span<const StaleFile> stale;
  // The files are indexed afterwards: a carried row's thumbnail is made anew rather than
  // renamed after the new path.
  bool read_again = false;
  // Hashes of files read before the caller's lock was taken; none: every file compared
  // is hashed here.
  const KnownHashes* hashes = nullptr;
};

struct CarriedRows {
  std::int64_t carried = 0;
  // The gone rows carried, yielded to the row of a file holding their content, or left
  // where they were by a failed carry: none of them may be removed as gone.
  std::unordered_set<std::int64_t> settled;
};

// Fails with the database's error of reading the rows (nothing carried then). Hashes
// only files whose size is a gone or stale row's, each once.
Result<CarriedRows> carry_gone_rows(db::CatalogDb& db, std::span<const GoneRow> gone,
                                    const FilesToTake& files,
                                    const std::filesystem::path& thumbs_dir);

}  // namespace sorvi::scan
