#pragma once
// One file step of a run, written to the run's journal before and after it. Internal
// to sorvi::organise.

#include <utility>

#include "core/organise/file_operations.h"

namespace sorvi::organise {

inline AppError journal_error(AppError cause) {
  return error_with_context("write operation journal", std::move(cause));
}

// Writes the step, runs `place` (a callable returning Result<Placement>), writes how
// it ended, and appends the step to outcome.done when it was done. Fails with the
// step's own failure or the journal's; either way the run must stop.
template <class Place>
Result<Placement> run_journaled_step(RunOutcome& outcome, const RunSettings& run,
                                     const AppliedOp& step, const Path& temporary, Place&& place) {
  if (Status begun = run.journal->begin_step(step, temporary); !begun) {
    return fail(journal_error(std::move(begun.error())));
  }
  Result<Placement> placed = std::forward<Place>(place)();
  const bool done = placed && *placed == Placement::kDone;
  if (done) outcome.done.push_back(step);
  if (Status ended = run.journal->end_step(done); !ended) {
    return fail(journal_error(std::move(ended.error())));
  }
  return placed;
}

}  // namespace sorvi::organise
