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
#include "core/organise/operation_journal.h"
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

  // Keeps the manifest `text` of `operations` under `id`, undoable. For an archive,
  // the catalogue rows of the archived files (the fromPath of each operation) leave
  // the library first, set aside under `id` for the undo to put back.
  virtual Status keep(std::string_view id, OperationKind kind,
                      const std::vector<AppliedOp>& operations, std::string_view text) = 0;

  // (id, text) of the newest manifest not undone yet, or none.
  virtual Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() = 0;

  virtual Status mark_undone(std::string_view id) = 0;
};

class CatalogOperationStore final : public OperationStore {
 public:
  // Archiving a file sets its row aside (core/db/archived_media.h); marking an archive
  // undone forgets the rows that did not come back, with their faces' preview files
  // inside `face_preview_dir`.
  CatalogOperationStore(db::CatalogDb& db, std::filesystem::path face_preview_dir)
      : db_(db), face_preview_dir_(std::move(face_preview_dir)) {}

  Result<std::vector<std::string>> uncatalogued(const std::vector<std::string>& paths) override;
  Result<bool> has_manifest(std::string_view id) override;
  Result<bool> is_undone(std::string_view id) override;
  Status keep(std::string_view id, OperationKind kind, const std::vector<AppliedOp>& operations,
              std::string_view text) override;
  Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() override;
  Status mark_undone(std::string_view id) override;

 private:
  db::CatalogDb& db_;  // non-owning
  const std::filesystem::path face_preview_dir_;
};

}  // namespace sorvi::organise
