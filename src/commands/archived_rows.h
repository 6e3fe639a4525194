#pragma once
// The archive commands' side of rows set aside (core/db/archived_media.h).
//
// An archive sets the rows of its files aside before it moves a single file, so that
// nothing watching the library (the file watcher seeing a file vanish) can remove them
// and their faces' previews while the files are on their way. The manifest then
// claims the rows of the files that went; the rest go back when the run ends. Rows a
// killed run left set aside go back at the next archive, undo or listing.
//
// Undo puts the row of each archived file that came back into the library under its
// old id before the file is indexed, so that indexing finds the row current and
// changes nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db/catalog_db.h"
#include "records/plan_entry.h"

namespace sorvi::commands {

// One archive run of this process, from before its rows are set aside until the
// leftovers went back: its token is the archive id of those rows, and no other run
// puts them back meanwhile. Construct and destroy on one thread; the registry behind
// it is safe for concurrent use.
class ArchiveRun {
 public:
  ArchiveRun();
  ~ArchiveRun();
  ArchiveRun(const ArchiveRun&) = delete;
  ArchiveRun& operator=(const ArchiveRun&) = delete;

  const std::string& token() const { return token_; }

 private:
  const std::string token_;
};

// Puts back the rows that runs set aside and no manifest claimed, but for those of
// runs of this process that are still going. The caller holds the outer lock.
Status put_back_abandoned_rows(db::CatalogDb& db, const std::filesystem::path& face_preview_dir);

// The files an undo brought back, for the undo's "file is back" call. Works on the
// catalogue whose outer lock the undo holds; one undo at a time.
class ReturnedFiles {
 public:
  ReturnedFiles(db::CatalogDb& db, std::filesystem::path thumbs_dir)
      : db_(db), thumbs_dir_(std::move(thumbs_dir)) {}

  // The archived file is at `path` again: its row comes back under its old id when the
  // file is the one the archive took (nothing stands at its archive place any more),
  // then the file is indexed.
  void take_back(const std::filesystem::path& path);

 private:
  // The archive entries of the manifest being undone: the newest one not undone yet,
  // which undo marks only after every file is back.
  const std::vector<AppliedOp>& entries();

  db::CatalogDb& db_;  // non-owning
  const std::filesystem::path thumbs_dir_;
  std::optional<std::string> manifest_id_;
  std::optional<std::vector<AppliedOp>> entries_;
};

}  // namespace sorvi::commands
