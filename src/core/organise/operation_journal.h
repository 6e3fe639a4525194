#pragma once
// The journal of one running operation (an applied plan or an archive): a file in the
// journal folder, "<run id>.journal", that says before each file step what the step is
// about to do (and which temporary name it may use) and after it whether it was done.
// A run that ends normally stores its manifest and removes its journal; a run whose
// process dies leaves the journal behind, locked by no one, and the next operation
// turns it into a manifest (recovery), so that undo can still put every file back.
//
// Format, one compact JSON object per line:
//   {"run":"<id>","kind":"apply"|"archive"}                          first line
//   {"step":{"fromPath":..,"toPath":..,"action":..},"temporary":".."}  before a step
//   {"done":true|false}                                              after it
// A step with no line after it was under way when the run stopped: it may or may not
// have happened, and it counts as done (undo copes with both).
//
// OperationJournal: one thread at a time; it owns its file's lock.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/organise/file_system.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

enum class OperationKind { kApply, kArchive };

inline constexpr std::string_view kJournalSuffix = ".journal";

class OperationJournal {
 public:
  // Creates the journal of run `run_id` in `folder`. Fails with the file system's error.
  static Result<OperationJournal> start(FileSystem& fs, const Path& folder,
                                        std::string_view run_id, OperationKind kind);

  Status begin_step(const AppliedOp& step, const Path& temporary);
  Status end_step(bool done);

  // After the run's manifest is stored: removes the temporary files its steps left
  // (only regular files) and then the journal. Failures are passed over: a journal
  // that stays behind is finished again by recovery, which sees the stored manifest.
  void finish();

 private:
  OperationJournal(FileSystem& fs, Path path, std::unique_ptr<JournalWriter> writer);

  FileSystem* fs_;  // non-owning; outlives the journal
  Path path_;
  std::unique_ptr<JournalWriter> writer_;
  std::vector<Path> temporaries_;
};

// What a journal left by a dead run says.
struct AbandonedRun {
  std::string run_id;
  OperationKind kind = OperationKind::kApply;
  std::vector<AppliedOp> operations;  // done, or under way when the run stopped
  std::vector<Path> temporaries;      // every temporary name a step may have used
};

// Reads a journal's text; none when it holds no readable first line (a run that died
// before writing anything did nothing). A torn last line is ignored.
std::optional<AbandonedRun> read_journal(std::string_view text);

// Removes what an abandoned run leaves besides its manifest: its temporary files (only
// regular files) and the journal file itself. Failures are passed over.
void discard_journal(FileSystem& fs, const AbandonedRun& run, const Path& journal_path);

}  // namespace sorvi::organise
