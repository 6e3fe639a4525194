#pragma once
// What the file-operation commands hand to the organise core: the application's file
// system, the journal and archive folders of the data directory, and the catalogue
// reached through the running application's shared lock, a short hold at a time, so
// that every other call keeps being answered while files move.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.h"
#include "core/organise/operations.h"
#include "core/scan/library_turn.h"

namespace sorvi::commands {

// The most catalogue rows a file operation sets aside, puts back or claims under one
// hold of the outer lock.
inline constexpr std::size_t kRowsPerHold = 100;

// The most rows an undo puts back under one hold. Rows coming back as they went go back
// together, a few statements for all of them (core/db/archived_media.h), so such a
// hold takes no longer than one of kRowsPerHold rows set aside one by one.
inline constexpr std::size_t kRowsBackPerHold = 500;

// How long a file operation waits for another process's operation on the same library
// before it gives up.
inline constexpr std::chrono::seconds kOperationPatience{60};

// What a file operation answers when another process kept the library past
// kOperationPatience.
inline constexpr std::string_view kLibraryBusyText =
    "Another Sorvi is changing the files of this library (a window or `sorvi invoke`); "
    "nothing was moved. Try again when it has finished.";

// Held for the whole of a file operation (apply, archive, undo), and by whatever
// finishes the runs a killed process left: operations run one at a time, each against
// the files and rows the one before left, and no run's rows are taken for abandoned
// while it goes. Between the threads of this process a turn waits as long as it takes;
// it also takes the library's turn alone (core/scan/library_turn.h), for which a scan
// pauses at its next safe point and another process's operation is waited for. Move-
// only; one owner.
class OperationTurn {
 public:
  // Fails with kLibraryBusyText when another process kept the library past
  // kOperationPatience, or with the error of the library's lock files.
  static Result<OperationTurn> wait(const AppState& state);

  // The turn, or none when an operation of this process or another, or a scan's
  // stretch, has the library now. Waits for no one's turn.
  static Result<std::optional<OperationTurn>> try_now(const AppState& state);

 private:
  static Result<std::optional<OperationTurn>> within(std::unique_lock<std::mutex> in_process,
                                                     const AppState& state,
                                                     std::chrono::milliseconds patience);
  OperationTurn(std::unique_lock<std::mutex> in_process, scan::LibraryTurn library)
      : in_process_(std::move(in_process)), library_(std::move(library)) {}

  std::unique_lock<std::mutex> in_process_;
  scan::LibraryTurn library_;
};

// The catalogue side of the operations. Each call takes the outer lock of
// AppState::db for a short step of its own, so that files are moved without it.
// One thread at a time.
class SharedOperationStore final : public organise::OperationStore {
 public:
  // `set_aside_by`: the run whose rows were set aside before its files moved
  // (archived_rows.h); those paths still count as catalogued.
  explicit SharedOperationStore(const AppState& state,
                                std::optional<std::string> set_aside_by = std::nullopt)
      : state_(state), set_aside_by_(std::move(set_aside_by)) {}

  Result<std::vector<std::string>> uncatalogued(const std::vector<std::string>& paths) override;
  Result<bool> has_manifest(std::string_view id) override;
  Result<bool> is_undone(std::string_view id) override;
  // Claims the rows of the files that left the library and takes those of the files
  // moved within it along, kRowsPerHold at a time, then stores the manifest. A run
  // stopped between two holds leaves rows set aside under `id` with no manifest: the
  // next operation's recovery claims them again.
  Status keep(std::string_view id, const std::vector<AppliedOp>& operations,
              std::string_view text) override;
  Result<std::vector<std::string>> paths_set_aside(std::string_view id) override;
  // Rows kRowsBackPerHold at a time, then the files indexed: read without the lock, their
  // rows written in short holds (scan/shared_indexing.h).
  organise::TakenBack take_back(std::string_view id,
                                const std::vector<AppliedOp>& operations) override;
  Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() override;
  Result<std::vector<std::pair<std::string, std::string>>> partly_undone() override;
  Status mark_undone(std::string_view id, const std::vector<std::string>& returned) override;

 private:
  const AppState& state_;  // non-owning
  const std::optional<std::string> set_aside_by_;
};

// The context of one operation: the state's file system, journals in
// "operation_journals", archive folders in "Sorvi_Archive", and the data folder itself
// refused as a destination. Borrows `state` and `store`.
organise::OperationContext operation_context(const AppState& state,
                                             organise::OperationStore& store);

// Runs `step` on the catalogue for each run of at most kRowsPerHold paths, in order,
// under a hold of the outer lock of its own; stops at the first failure.
Status in_row_batches(
    const AppState& state, std::span<const std::string> paths,
    const std::function<Status(db::CatalogDb&, const std::vector<std::string>&)>& step);

}  // namespace sorvi::commands
