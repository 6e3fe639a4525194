#pragma once
// Rows whose files are gone, carried over to the files that now hold their content: a
// file renamed or moved while nobody watched it (the scan), or moved across drives or
// by a copy and a delete, which the change notifier reports as a new file and a deleted
// one (the watcher). The row keeps its id and everything on it; its thumbnail is
// renamed after the new path, so an unchanged file is not read again. Internal to the
// scan.
//
// The files compared with the gone rows (carry_over.h) are the given files the
// catalogue has no row for, and every existing file whose row has a gone row's content
// (db::rows_with_content). A pair whose file has a row holding something of the user's
// is left as it is: the gone row is kept, not carried, and a line
// "sorvi: carry {} -> {}: kept, the file there has a row of its own" goes to standard
// error. A carry that fails keeps its row where it was ("sorvi: carry {} -> {}: {}").

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_set>

#include "base/app_error.h"
#include "core/db/catalog_db.h"

namespace sorvi::scan {

// A row whose file is gone. One whose folder is gone too may be on a drive that is away
// and merely look like another file found elsewhere (a backup copy with its row): it is
// carried only to a file that has no row.
struct GoneRow {
  std::int64_t id = 0;
  bool new_files_only = false;
};

struct CarriedRows {
  std::int64_t carried = 0;
  // The gone rows carried, kept beside a file of their content, or left where they were
  // by a failed carry: none of them may be removed as gone.
  std::unordered_set<std::int64_t> settled;
};

// `gone` are rows whose files are gone; `unknown_files` paths of files without a row
// that may hold their content. Fails with the database's error of reading the rows
// (nothing carried then). Hashes only files whose size is a gone row's, each once.
Result<CarriedRows> carry_gone_rows(db::CatalogDb& db, std::span<const GoneRow> gone,
                                    std::span<const std::string> unknown_files,
                                    const std::filesystem::path& thumbs_dir);

}  // namespace sorvi::scan
