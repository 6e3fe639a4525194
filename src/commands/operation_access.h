#pragma once
// What the file-operation commands hand to the organise core: the real file system,
// the journal and archive folders of the data directory, and the catalogue reached
// through the running application's shared lock.

#include <memory>
#include <optional>
#include <string>

#include "commands/app_state.h"
#include "core/organise/file_system.h"
#include "core/organise/operations.h"

namespace sorvi::commands {

// The catalogue side of the operations. Each call takes the outer lock of
// AppState::db for its own statements only, so that files are moved without it.
// One thread at a time.
class SharedOperationStore final : public organise::OperationStore {
 public:
  // `set_aside_by`: the archive run whose rows were set aside before its files moved
  // (archived_rows.h); those paths still count as catalogued.
  explicit SharedOperationStore(const AppState& state,
                                std::optional<std::string> set_aside_by = std::nullopt)
      : state_(state), set_aside_by_(std::move(set_aside_by)) {}

  Result<std::vector<std::string>> uncatalogued(const std::vector<std::string>& paths) override;
  Result<bool> has_manifest(std::string_view id) override;
  Result<bool> is_undone(std::string_view id) override;
  Status keep(std::string_view id, organise::OperationKind kind,
              const std::vector<AppliedOp>& operations, std::string_view text) override;
  Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() override;
  Status mark_undone(std::string_view id) override;

 private:
  const AppState& state_;  // non-owning
  const std::optional<std::string> set_aside_by_;
};

// The data directory's places for one operation: journals in "operation_journals",
// archive folders in "Sorvi_Archive".
struct OperationPlaces {
  std::unique_ptr<organise::FileSystem> fs = organise::make_real_file_system();

  organise::OperationContext context_for(const AppState& state, organise::OperationStore& store) const;
};

}  // namespace sorvi::commands
