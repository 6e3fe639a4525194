#pragma once
// OperationStore: where the file operations meet the catalogue. The operations ask it
// which paths are catalogued and hand it every manifest to keep; undo takes the newest
// manifest from it and marks it undone.
//
// CatalogOperationStore keeps everything in a CatalogDb (operation_manifests and
// media_items); each call takes the CatalogDb's lock for its statements only, so the
// caller decides about any outer lock. One thread at a time.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db/carried_rows.h"
#include "core/db_engine/catalog_db.h"
#include "core/scan/known_hashes.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

// What taking back the files an undo moved back did to their rows.
struct TakenBack {
  // The files whose rows could not be put back (`failure`, a database error): they stay
  // set aside under the manifest, and a later attempt puts them back.
  std::vector<std::string> left_aside;
  std::optional<AppError> failure;
};

class OperationStore {
 public:
  virtual ~OperationStore() = default;

  // The given paths that no catalogue row has, in the given order.
  virtual Result<std::vector<std::string>> uncatalogued(const std::vector<std::string>& paths) = 0;

  virtual Result<bool> has_manifest(std::string_view id) = 0;

  // Whether the manifest is stored and marked undone.
  virtual Result<bool> is_undone(std::string_view id) = 0;

  // Keeps the manifest `text` of `operations` under `id`, undoable. The catalogue rows
  // of the files the operations took out of the library leave it first, set aside under
  // `id` for the undo to put back (leaving_library), and those of the files they moved
  // within the library follow them there (moves_within_library). Safe to repeat: a
  // second call finds the rows where the first left them.
  virtual Status keep(std::string_view id, const std::vector<AppliedOp>& operations,
                      std::string_view text) = 0;

  // The paths whose rows wait set aside under manifest `id`.
  virtual Result<std::vector<std::string>> paths_set_aside(std::string_view id) = 0;

  // Undo moved the files of `operations` (each an "archive", "move" or "aside" of
  // manifest `id`) back to their places: their rows come back, those set aside and
  // those a move within the library took along (returned_rows), then each file is
  // indexed when it was archived or its row came back, unless the file is as its row
  // recorded it (back_as_recorded). Rows that cannot be put back stay set aside and are told; a file whose
  // row waits is not indexed meanwhile. Indexing failures are passed over: the next
  // scan indexes the file.
  virtual TakenBack take_back(std::string_view id, const std::vector<AppliedOp>& operations) = 0;

  // (id, text) of the newest manifest not undone yet, or none.
  virtual Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() = 0;

  // (id, text) of each manifest marked undone with rows still set aside under its id
  // (take_back left them), oldest first.
  virtual Result<std::vector<std::pair<std::string, std::string>>> partly_undone() = 0;

  // Marks the manifest undone. The rows set aside under it whose files are not among
  // `returned` (the files that came back) are forgotten: nothing can bring those files
  // back now. The rows of returned files stay until they are put back.
  virtual Status mark_undone(std::string_view id, const std::vector<std::string>& returned) = 0;
};

// The fromPath of each operation that takes its file out of the library: every
// archived file, every file moved aside, and every file moved to a place inside none
// of the library folders `roots`.
std::vector<std::string> leaving_library(const std::vector<AppliedOp>& operations,
                                         const std::vector<std::string>& roots);

// (fromPath, toPath) of each move that leaves its file inside the library folders
// `roots`, in the order of the operations: the rows of those files follow them.
std::vector<std::pair<std::string, std::string>> moves_within_library(
    const std::vector<AppliedOp>& operations, const std::vector<std::string>& roots);

// Whether `path` lies inside none of the library folders `roots`.
bool outside_library(const std::vector<std::string>& roots, std::string_view path);

// Takes the rows of the moves (from, to) along, in order, with their thumbnails in
// `thumbs_dir`, in one transaction: on a failure none is taken along.
Status move_rows_along(db::CatalogDb& db,
                       const std::vector<std::pair<std::string, std::string>>& moves,
                       const std::filesystem::path& thumbs_dir);

// The rows of the files of `operations` that undo moved back, in one transaction: the
// row set aside under manifest `id` for each file comes back under its old id, and the
// rows of a file moved within the library follow it back (last move first). The files
// to index then: each whose row came back, and each archived one whose row was not
// set aside (an archive of a build that dropped rows), but for those whose files are
// back_as_recorded: their rows already describe them. On a database failure no row
// comes back: the rows of every file wait aside (`left`) and none is indexed.
// `hashes`: those of the files read before the caller's lock was taken (hashes_to_return);
// none: each file whose picture is in question is hashed here.
struct ReturnedRows {
  std::vector<std::string> to_index;
  TakenBack left;
};
ReturnedRows returned_rows(db::CatalogDb& db, std::string_view id,
                           const std::vector<AppliedOp>& operations,
                           const std::filesystem::path& thumbs_dir,
                           const scan::KnownHashes* hashes = nullptr);

// Whether the file at `row`'s path has the size and time `row` recorded: the file it was
// read from, not written since (a rename keeps both). No for a row that recorded neither.
bool back_as_recorded(const db::RowContent& row);

// The hashes of the files of `operations` whose rows wait set aside at `aside` (their
// paths), for returned_rows to tell whether each is still its row's picture; read with
// no lock held. Files back_as_recorded need none.
scan::KnownHashes hashes_to_return(const std::vector<AppliedOp>& operations,
                                   const std::vector<std::string>& aside);

class CatalogOperationStore final : public OperationStore {
 public:
  // A file leaving the library has its row set aside (core/db/archived_media.h);
  // marking its manifest undone forgets the rows of files that did not come back, with
  // their faces' preview files. Files coming back are indexed with their thumbnails in
  // `thumbs_dir`.
  CatalogOperationStore(db::CatalogDb& db, std::filesystem::path thumbs_dir);

  Result<std::vector<std::string>> uncatalogued(const std::vector<std::string>& paths) override;
  Result<bool> has_manifest(std::string_view id) override;
  Result<bool> is_undone(std::string_view id) override;
  Status keep(std::string_view id, const std::vector<AppliedOp>& operations,
              std::string_view text) override;
  Result<std::vector<std::string>> paths_set_aside(std::string_view id) override;
  TakenBack take_back(std::string_view id, const std::vector<AppliedOp>& operations) override;
  Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() override;
  Result<std::vector<std::pair<std::string, std::string>>> partly_undone() override;
  Status mark_undone(std::string_view id, const std::vector<std::string>& returned) override;

 private:
  db::CatalogDb& db_;  // non-owning
  const std::filesystem::path thumbs_dir_;
  const std::filesystem::path face_preview_dir_;
};

}  // namespace sorvi::organise
