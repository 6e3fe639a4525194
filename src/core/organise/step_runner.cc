/*
 * Carries out file steps in batches, making each stage durable before the next relies on it. add()
 * gathers steps; run() announces them in the journal, does the renames, removals and temporary
 * copies, flushes and notes the temporaries, renames them into place, flushes the folders, then
 * removes the sources of moves across file systems. The phases share the stage of each pending
 * step, the set of changed folders, stop_at_ (where a failed step cuts the batch short) and
 * broken_ (a journal or folder flush failure that holds back the later phases). settle_steps
 * relies on this order to tell what happened after a stop.
 */
#include "core/organise/step_runner.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <utility>

#include "base/context_messages.h"
#include "base/text.h"
#include "core/organise/file_moves.h"

namespace sorvi::organise {

namespace {

// A batch holds at most this many steps and roughly this many bytes: enough that the
// flushes are few, little enough that a power cut loses little work and the disk is
// never far behind.
constexpr std::size_t kBatchSteps = 10000;
constexpr std::uint64_t kBatchBytes = std::uint64_t{1} << 30;

// Larger than any index in a batch, so the `i < stop_at_` tests let every step through until one
// fails.
constexpr std::size_t kNoStop = std::numeric_limits<std::size_t>::max();

// Purely textual: "/a/./b" and "/a/x/../b" both become "/a/b", while two names joined by a
// symbolic link stay different keys.
std::string path_key(const Path& path) { return path.lexically_normal().native(); }

Path folder_of(const Path& path) { return path.has_parent_path() ? path.parent_path() : Path("."); }

AppError journal_error(AppError cause) {
  return std::move(cause).with_context("write operation journal");
}

}  // namespace

StepRunner::StepRunner(FileSystem& fs, OperationJournal& journal, std::string run_id,
                       OnFailure on_failure, Retarget retarget)
    : fs_(fs),
      journal_(journal),
      run_id_(std::move(run_id)),
      on_failure_(on_failure),
      retarget_(std::move(retarget)) {}

// Nothing on disk changes here. The number taken from the journal ties the step to its later
// journal lines and goes into its temporary name.
void StepRunner::add(FileStep step) {
  const std::size_t number = journal_.take_step_number();
  if (step.kind != FileStep::Kind::kRemove) {
    // Beside the target, so that the final rename normally stays within one file system. A removal
    // makes no file and needs no such name.
    step.temporary = temporary_path_beside(step.to, run_id_, number);
    paths_.insert(path_key(step.to));
  }
  if (!step.from.empty()) paths_.insert(path_key(step.from));
  // A write counts its own bytes, the other kinds the size of their source, or 0 when no source
  // was noted.
  bytes_ += step.kind == FileStep::Kind::kWrite ? step.bytes.size()
                                                : (step.source ? step.source->size : 0);
  batch_.push_back({number, std::move(step)});
}

bool StepRunner::touches(const Path& path) const { return paths_.contains(path_key(path)); }

// The limits are checked, not enforced: add() still accepts steps beyond them. With sources of 300
// MiB, three make 900 MiB and leave room; the fourth brings 1200 MiB, past the 1024 MiB limit, and
// the batch is full.
bool StepRunner::full() const { return batch_.size() >= kBatchSteps || bytes_ >= kBatchBytes; }

// Returns one outcome per step, in the order added, and empties the batch whatever happened.
// stop_at_ starts afresh with each batch, but broken_ is kept: after a break, later batches skip
// all phases and report their steps as not done with that same failure.
std::vector<StepRunner::Outcome> StepRunner::run() {
  if (batch_.empty()) return {};
  stop_at_ = kNoStop;
  if (!broken_) announce();
  if (!broken_) first_moves();
  if (!broken_) flush_temporaries();
  if (!broken_) note_temporaries();
  if (!broken_) place_temporaries();
  if (!broken_) flush_changed_folders();
  if (!broken_) finish_moves();
  if (!broken_) note_ends();

  std::vector<Outcome> outcomes;
  outcomes.reserve(batch_.size());
  for (Pending& pending : batch_) {
    // Steps a failure stopped short, or a broken run left: not carried out.
    if (pending.stage == Stage::kTemporary) discard_temporary(pending);
    // A step that was merely cut off by an earlier failure gets no failure of its own; one left by
    // a broken run gets a copy of the break's cause.
    if (pending.stage == Stage::kAnnounced || pending.stage == Stage::kTemporary) {
      pending.stage = Stage::kNotDone;
      if (broken_ && !pending.failure) pending.failure = *broken_;
    }
    // kPlaced remains only when the run broke before finish_moves() reached the step. Its target
    // is in place, so it counts as done although its source still stands.
    const bool done = pending.stage == Stage::kDone || pending.stage == Stage::kPlaced;
    outcomes.push_back({std::move(pending.step), done, pending.taken, std::move(pending.failure)});
  }
  batch_.clear();
  paths_.clear();
  bytes_ = 0;
  return outcomes;
}

// One sync covers the whole batch, and it must succeed before any file is touched: recovery can
// only settle steps, and find temporary files, that the journal names.
void StepRunner::announce() {
  for (const Pending& pending : batch_) {
    if (Status written = journal_.announce(pending.number, pending.step); !written) {
      return break_run(journal_error(std::move(written.error())));
    }
  }
  if (Status synced = journal_.sync(); !synced) break_run(journal_error(std::move(synced.error())));
}

// Runs on several threads at once, so it must not change any member of the runner.
Result<Placement> StepRunner::make_temporary(const FileStep& step) {
  return step.kind == FileStep::Kind::kCopy ? fs_.copy_new(step.from, step.temporary)
                                            : fs_.write_new(step.temporary, step.bytes);
}

// Returns a slot per batch step, filled for copies and writes when they were made side by side.
// With one worker or none every slot stays empty, and first_moves() makes each temporary itself.
std::vector<std::optional<Result<Placement>>> StepRunner::make_temporaries_at_once() {
  std::vector<std::optional<Result<Placement>>> made(batch_.size());
  std::vector<std::size_t> copies;
  for (std::size_t i = 0; i < batch_.size(); ++i) {
    const FileStep::Kind kind = batch_[i].step.kind;
    if (kind == FileStep::Kind::kCopy || kind == FileStep::Kind::kWrite) copies.push_back(i);
  }
  const std::size_t workers = std::min(fs_.concurrent_calls(), copies.size());
  // One at a time, a copy is made only when its turn comes: after a failure in the
  // kStop mode, the later ones are never made at all.
  if (workers <= 1) return made;
  // Each thread draws the next position from this counter, so no two threads write the same slot
  // and the results need no lock. For copies at batch indexes 0, 2 and 5, the draws 0, 1 and 2
  // fill slots 0, 2 and 5. Leaving the block joins the threads before the results are read.
  std::atomic<std::size_t> next{0};
  {
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (std::size_t worker = 0; worker < workers; ++worker) {
      threads.emplace_back([&] {
        for (std::size_t at = next++; at < copies.size(); at = next++) {
          made[copies[at]] = make_temporary(batch_[copies[at]].step);
        }
      });
    }
  }
  return made;
}

void StepRunner::first_moves() {
  // Copies are the bulk of a batch's time; they touch different paths, so several may
  // be made at once. Their outcomes are then taken in order, with everything else.
  std::vector<std::optional<Result<Placement>>> made_at_once = make_temporaries_at_once();
  for (std::size_t i = 0; i < batch_.size() && i < stop_at_ && !broken_; ++i) {
    Pending& pending = batch_[i];
    const FileStep& step = pending.step;
    switch (step.kind) {
      case FileStep::Kind::kRename:
        if (Status renamed = rename_step(pending); !renamed)
          fail_step(i, std::move(renamed.error()));
        break;
      case FileStep::Kind::kCopy:
      case FileStep::Kind::kWrite: {
        // Taking the result empties its slot, so the clean-up loop below finds only results whose
        // turn never came.
        Result<Placement> made =
            made_at_once[i] ? *std::exchange(made_at_once[i], std::nullopt) : make_temporary(step);
        if (made && *made == Placement::kDone) {
          pending.stage = Stage::kTemporary;
          changed_folders_.insert(folder_of(step.temporary).native());
        } else if (made) {
          fail_step(
              i, AppError::format("temporary file {} is in the way", display_path(step.temporary)));
        } else {
          // The failed call may have left a partial file behind. In the branch above the name was
          // already taken, so that file is left alone.
          discard_temporary(pending);
          fail_step(i, std::move(made.error()));
        }
        break;
      }
      case FileStep::Kind::kRemove: {
        Result<std::optional<Entry>> standing = fs_.look(step.from);
        if (!standing) {
          fail_step(i, std::move(standing.error()));
        } else if (!*standing || !step.source || !(*standing)->same_file_as(*step.source)) {
          // Another file took its place since it was looked at: that one is not ours.
          fail_step(i, AppError::format("{} changed meanwhile", display_path(step.from)));
        } else if (Status removed = fs_.remove_file(step.from); !removed) {
          fail_step(i, std::move(removed.error()));
        } else {
          pending.stage = Stage::kDone;
          changed_folders_.insert(folder_of(step.from).native());
        }
        break;
      }
    }
  }
  // Made at once, but a failure (or a broken journal) stopped the run before their turn.
  for (std::size_t i = 0; i < made_at_once.size(); ++i) {
    const std::optional<Result<Placement>>& made = made_at_once[i];
    // A name found taken holds someone else's file.
    if (made && !(*made && **made == Placement::kTaken)) discard_temporary(batch_[i]);
  }
}

// Tries the rename until it succeeds, needs a copy, or gets no further target. An OK status does
// not mean the step is done: the stage tells whether it was renamed, copied to a temporary, or
// given up by retarget().
Status StepRunner::rename_step(Pending& pending) {
  FileStep& step = pending.step;
  for (;;) {
    Result<Placement> renamed = fs_.rename_new(step.from, step.to);
    if (!renamed) return fail(std::move(renamed.error()));
    if (*renamed == Placement::kDone) {
      pending.stage = Stage::kDone;
      changed_folders_.insert(folder_of(step.from).native());
      changed_folders_.insert(folder_of(step.to).native());
      return {};
    }
    if (*renamed == Placement::kOtherDevice) {
      // Remembered because the source still stands once the copy is in place; place_temporary()
      // then stops at kPlaced and leaves the removal to finish_moves().
      pending.crossed = true;
      Result<Placement> copied = fs_.copy_new(step.from, step.temporary);
      if (!copied) {
        discard_temporary(pending);
        return fail(
            std::move(copied.error()).with_context(context_copy_file(step.from, step.to)()));
      }
      if (*copied != Placement::kDone) {
        return fail("temporary file {} is in the way", display_path(step.temporary));
      }
      pending.stage = Stage::kTemporary;
      changed_folders_.insert(folder_of(step.temporary).native());
      return {};
    }
    Result<bool> again = retarget(pending);
    if (!again) return fail(std::move(again.error()));
    if (!*again) return {};
  }
}

// The contents must be on disk before the rename, or a power cut could leave the target's name on
// a file with missing bytes.
void StepRunner::flush_temporaries() {
  std::vector<Path> temporaries;
  for (std::size_t i = 0; i < batch_.size() && i < stop_at_; ++i) {
    if (batch_[i].stage == Stage::kTemporary) temporaries.push_back(batch_[i].step.temporary);
  }
  if (temporaries.empty()) return;
  Status flushed = fs_.flush_files(temporaries);
  if (flushed) return;
  // None of them can be trusted to be on disk.
  for (std::size_t i = 0; i < batch_.size() && i < stop_at_; ++i) {
    if (batch_[i].stage != Stage::kTemporary) continue;
    discard_temporary(batch_[i]);
    // The error is copied since several steps may share it. In the kStop mode the first call
    // lowers stop_at_ and ends this loop; place_temporaries() discards the temporaries after it.
    fail_step(i, flushed.error());
  }
}

// Notes the identity of each temporary file and syncs before any is renamed. A rename keeps that
// identity, so recovery can recognise the file at the target as the one this run made.
void StepRunner::note_temporaries() {
  bool noted = false;
  for (std::size_t i = 0; i < batch_.size() && i < stop_at_; ++i) {
    Pending& pending = batch_[i];
    if (pending.stage != Stage::kTemporary) continue;
    Result<std::optional<Entry>> made = fs_.look(pending.step.temporary);
    if (!made || !*made) {
      discard_temporary(pending);
      fail_step(i, made ? AppError::format("{} vanished", display_path(pending.step.temporary))
                        : std::move(made.error()));
      continue;
    }
    if (Status written = journal_.note_copied(pending.number, **made); !written) {
      return break_run(journal_error(std::move(written.error())));
    }
    noted = true;
  }
  if (!noted) return;
  if (Status synced = journal_.sync(); !synced) break_run(journal_error(std::move(synced.error())));
}

void StepRunner::place_temporaries() {
  for (std::size_t i = 0; i < batch_.size() && i < stop_at_ && !broken_; ++i) {
    Pending& pending = batch_[i];
    if (pending.stage != Stage::kTemporary) continue;
    if (Status placed = place_temporary(pending); !placed) {
      discard_temporary(pending);
      fail_step(i, std::move(placed.error()));
    }
  }
  if (broken_) return;
  // What a failure stopped short keeps nothing on disk.
  for (std::size_t i = stop_at_; i < batch_.size(); ++i) {
    if (batch_[i].stage != Stage::kTemporary) continue;
    discard_temporary(batch_[i]);
    batch_[i].stage = Stage::kNotDone;
  }
}

// Each new target from retarget() is tried with the same temporary file, which stays beside the
// first target. That is how a target on another file system can still turn up here.
Status StepRunner::place_temporary(Pending& pending) {
  FileStep& step = pending.step;
  for (;;) {
    Result<Placement> renamed = fs_.rename_new(step.temporary, step.to);
    if (!renamed) return fail(std::move(renamed.error()));
    if (*renamed == Placement::kDone) {
      pending.stage = pending.crossed ? Stage::kPlaced : Stage::kDone;
      changed_folders_.insert(folder_of(step.to).native());
      return {};
    }
    if (*renamed == Placement::kOtherDevice) {
      return fail("{} and {} lie on different file systems", display_path(step.temporary),
                  display_path(step.to));
    }
    Result<bool> again = retarget(pending);
    if (!again) return fail(std::move(again.error()));
    if (!*again) {
      discard_temporary(pending);
      return {};
    }
  }
}

// Makes the renames and removals durable before the journal notes their results. finish_moves()
// calls it again for the folders that lost a source.
void StepRunner::flush_changed_folders() {
  if (changed_folders_.empty()) return;
  const std::vector<Path> folders(changed_folders_.begin(), changed_folders_.end());
  changed_folders_.clear();
  if (Status flushed = fs_.flush_folders(folders); !flushed) break_run(std::move(flushed.error()));
}

// The notes that the copies are placed are synced before the first source is removed. If the run
// stops in between, recovery knows that the copy stands and can finish the removal.
void StepRunner::finish_moves() {
  std::vector<Pending*> placed;
  for (Pending& pending : batch_) {
    if (pending.stage != Stage::kPlaced) continue;
    if (Status written = journal_.note_placed(pending.number); !written) {
      return break_run(journal_error(std::move(written.error())));
    }
    placed.push_back(&pending);
  }
  if (placed.empty()) return;
  if (Status synced = journal_.sync(); !synced)
    return break_run(journal_error(std::move(synced.error())));
  for (Pending* pending : placed) {
    const FileStep& step = pending->step;
    pending->stage = Stage::kDone;
    Result<std::optional<Entry>> source = fs_.look(step.from);
    // The copy is complete and durably in place. A source that cannot be removed, or
    // that another file has replaced meanwhile, stays: the move still counts as done.
    if (source && (!*source || !step.source || !(*source)->same_file_as(*step.source))) continue;
    if (source && fs_.remove_file(step.from)) {
      changed_folders_.insert(folder_of(step.from).native());
    } else {
      // Reached when the source could not be looked at or its removal failed; the journal and the
      // outcome both carry the mark.
      pending->step.source_left = true;
    }
  }
  flush_changed_folders();
}

void StepRunner::note_ends() {
  for (const Pending& pending : batch_) {
    const bool done = pending.stage == Stage::kDone || pending.stage == Stage::kPlaced;
    if (Status written = journal_.note_done(pending.number, done, pending.step.source_left);
        !written) {
      return break_run(journal_error(std::move(written.error())));
    }
  }
}

// Called when the target is taken. True means a new target is announced and synced, so the caller
// may try again. False means either that the callback offered none, with the step marked as taken,
// or that the journal failed and broke the run.
Result<bool> StepRunner::retarget(Pending& pending) {
  Result<std::optional<Path>> next = retarget_(pending.step);
  if (!next) return fail(std::move(next.error()));
  if (!*next) {
    pending.stage = Stage::kNotDone;
    pending.taken = true;
    return false;
  }
  FileStep& step = pending.step;
  step.to = std::move(**next);
  if (step.op) step.op->to_path = step.to.native();
  Status written = journal_.announce(pending.number, step);
  if (written) written = journal_.sync();
  if (!written) {
    break_run(journal_error(std::move(written.error())));
    return false;
  }
  return true;
}

void StepRunner::fail_step(std::size_t index, AppError failure) {
  Pending& pending = batch_[index];
  pending.stage = Stage::kFailed;
  pending.failure = std::move(failure);
  // stop_at_ only moves down. If step 7 failed in an early phase and step 3 fails in a later one,
  // it goes from 7 to 3, and the following phases handle steps 0 to 2.
  if (on_failure_ == OnFailure::kStop && index < stop_at_) stop_at_ = index;
}

// The first cause is kept, as it is the one reported for the steps left undone.
void StepRunner::break_run(AppError failure) {
  if (!broken_) broken_ = std::move(failure);
}

// Leaves the stage as it is; the caller sets that. Calling it for a file already gone does
// nothing. When the look or the removal fails, the step is listed in temporaries_left_, since its
// file may still be there.
void StepRunner::discard_temporary(const Pending& pending) {
  const Path& temporary = pending.step.temporary;
  Result<std::optional<Entry>> standing = fs_.look(temporary);
  // Only a file under the temporary name can be ours.
  if (standing && (!*standing || !(*standing)->is_file())) return;
  if (standing && fs_.remove_file(temporary)) {
    changed_folders_.insert(folder_of(temporary).native());
    return;
  }
  temporaries_left_.push_back(pending.step);
}

}  // namespace sorvi::organise
