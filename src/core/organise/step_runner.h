#pragma once
// StepRunner: carries out file steps (operation_journal.h) in batches, so that the
// disk is asked to flush once per batch of files rather than once per file, and
// journals them so that no interruption (a failure, a killed process, a power cut)
// loses a file or leaves one unrecorded. A batch goes:
//   1. every step is announced in the journal, and the journal is synced;
//   2. renames are made, files copied or written under their temporary names, files
//      removed;
//   3. the temporary files are flushed, then their identities journaled and synced;
//   4. the temporary files are renamed into place;
//   5. every folder whose names changed is flushed;
//   6. for moves across file systems: "placed" is journaled and synced, then each
//      source is removed (only while it is still the file that was copied) and its
//      folder flushed;
//   7. how each step ended is journaled (durable with the next sync).
// So a file stands under its final name only once its bytes are durable, a source is
// removed only once its copy is durably in place, and no step touches anything before
// the journal durably says what it is about to do.
//
// Steps of one batch must touch different paths (callers see to it with touches()),
// so that their order within the batch does not matter.
//
// Internal to sorvi::organise. One thread at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/app_error.h"
#include "core/organise/file_system.h"
#include "core/organise/operation_journal.h"

namespace sorvi::organise {

class StepRunner {
 public:
  enum class OnFailure {
    kStop,  // the first failing step ends the run: later steps are not carried out
    kGoOn,  // each step fails on its own
  };

  struct Outcome {
    FileStep step;  // with the target finally used
    bool done = false;
    bool taken = false;               // not done: something stood at the target
    std::optional<AppError> failure;  // why the step failed (its bare cause)
  };

  // Where to try a step whose target was taken: a new target (beside the old one), none
  // to leave the step undone, or a failure of the step.
  using Retarget = std::function<Result<std::optional<Path>>(const FileStep&)>;

  StepRunner(FileSystem& fs, OperationJournal& journal, std::string run_id, OnFailure on_failure,
             Retarget retarget);

  // Adds a step to the batch; its number and temporary name are given here.
  void add(FileStep step);

  // Whether a step of the batch names the path (as its source or target).
  bool touches(const Path& path) const;

  bool has_pending() const { return !batch_.empty(); }

  // Whether the batch is as large as a batch gets: time to run it.
  bool full() const;

  // Carries out the batch; the outcomes in the order the steps were added.
  std::vector<Outcome> run();

  // A failure of the journal or of a flush: nothing more may be done, since what is on
  // disk can no longer be known after a power cut. Steps already done are reported
  // done; the rest fail with this error.
  const std::optional<AppError>& broken() const { return broken_; }

  // The steps whose temporary files could not be removed: their journal must stay (or
  // hand them over), so that a later run removes them.
  const std::vector<FileStep>& temporaries_left() const { return temporaries_left_; }

 private:
  enum class Stage { kAnnounced, kTemporary, kPlaced, kDone, kNotDone, kFailed };

  struct Pending {
    std::size_t number;
    FileStep step;
    Stage stage = Stage::kAnnounced;
    bool crossed = false;  // a rename that had to copy across file systems
    bool taken = false;
    std::optional<AppError> failure;
  };

  void announce();
  void first_moves();
  Result<Placement> make_temporary(const FileStep& step);
  // The temporary files of the copies and writes, made side by side where the file
  // system allows more than one call at once; none where it does not.
  std::vector<std::optional<Result<Placement>>> make_temporaries_at_once();
  Status rename_step(Pending& pending);
  void flush_temporaries();
  void note_temporaries();
  void place_temporaries();
  Status place_temporary(Pending& pending);
  void flush_changed_folders();
  void finish_moves();
  void note_ends();

  // The step found its target taken: a new target (announced), or the step ends undone.
  // Returns whether to try again.
  Result<bool> retarget(Pending& pending);
  // The step at `index` failed; in the kStop mode no later step goes on.
  void fail_step(std::size_t index, AppError failure);
  void break_run(AppError failure);
  // Removes the step's temporary file, if it made one.
  void discard_temporary(const Pending& pending);

  FileSystem& fs_;
  OperationJournal& journal_;
  const std::string run_id_;
  const OnFailure on_failure_;
  const Retarget retarget_;

  std::vector<Pending> batch_;
  std::unordered_set<std::string> paths_;  // what the batch's steps name
  std::uint64_t bytes_ = 0;                // what the batch copies or writes, roughly
  std::size_t stop_at_ = 0;                // the first failed step (kStop), or past the end
  std::set<std::string> changed_folders_;  // not flushed yet
  std::optional<AppError> broken_;
  std::vector<FileStep> temporaries_left_;
};

}  // namespace sorvi::organise
