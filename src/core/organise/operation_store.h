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
#include "core/db/catalog_db.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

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
  // `id` for the undo to put back (leaving_library).
  virtual Status keep(std::string_view id, const std::vector<AppliedOp>& operations,
                      std::string_view text) = 0;

  // The paths whose rows wait set aside under manifest `id`.
  virtual Result<std::vector<std::string>> paths_set_aside(std::string_view id) = 0;

  // Undo moved the files of `operations` (each an "archive", "move" or "aside" of
  // manifest `id`) back to their places: their rows come back (returned_rows), then
  // each file is indexed when it was archived or its row came back, so that indexing
  // finds the row current. Failures are passed over: being in the library matters more
  // than what a row held, and the next scan indexes the file.
  virtual void take_back(std::string_view id, const std::vector<AppliedOp>& operations) = 0;

  // (id, text) of the newest manifest not undone yet, or none.
  virtual Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() = 0;

  virtual Status mark_undone(std::string_view id) = 0;
};

// The fromPath of each operation that takes its file out of the library: every
// archived file, every file moved aside, and every file moved to a place inside none
// of the library folders `roots`.
std::vector<std::string> leaving_library(const std::vector<AppliedOp>& operations,
                                         const std::vector<std::string>& roots);

// Whether `path` lies inside none of the library folders `roots`.
bool outside_library(const std::vector<std::string>& roots, std::string_view path);

// The first step of taking back the files of `operations` that undo moved back: the
// row set aside under manifest `id` for each file comes back under its old id, in one
// transaction. The files to index then: each whose row came back, and each archived one
// (also when a database failure put no row back).
std::vector<std::string> returned_rows(db::CatalogDb& db, std::string_view id,
                                       const std::vector<AppliedOp>& operations,
                                       const std::filesystem::path& face_preview_dir);

class CatalogOperationStore final : public OperationStore {
 public:
  // A file leaving the library has its row set aside (core/db/archived_media.h);
  // marking its manifest undone forgets the rows that did not come back, with their
  // faces' preview files. Files coming back are indexed with their thumbnails in
  // `thumbs_dir`.
  CatalogOperationStore(db::CatalogDb& db, std::filesystem::path thumbs_dir);

  Result<std::vector<std::string>> uncatalogued(const std::vector<std::string>& paths) override;
  Result<bool> has_manifest(std::string_view id) override;
  Result<bool> is_undone(std::string_view id) override;
  Status keep(std::string_view id, const std::vector<AppliedOp>& operations,
              std::string_view text) override;
  Result<std::vector<std::string>> paths_set_aside(std::string_view id) override;
  void take_back(std::string_view id, const std::vector<AppliedOp>& operations) override;
  Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() override;
  Status mark_undone(std::string_view id) override;

 private:
  db::CatalogDb& db_;  // non-owning
  const std::filesystem::path thumbs_dir_;
  const std::filesystem::path face_preview_dir_;
};

}  // namespace sorvi::organise
