#pragma once
// One file step of a run, written to the run's journal before and after it. Internal
// to sorvi::organise.

#include <string>
#include <utility>

#include "core/organise/file_moves.h"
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

// Moves `source` into `target`, or to the first free name beside it when something
// stands there (also when it appears at the last moment), as one journaled step
// recorded as {from_text, the path used, action}. `steps` numbers the run's temporary
// names. Fails with the bare cause.
inline Status move_to_free_name(FileSystem& fs, RunOutcome& outcome, const RunSettings& run,
                                std::size_t& steps, const std::string& from_text,
                                const Path& source, Path target, std::string_view action) {
  for (;;) {
    Result<std::optional<Entry>> taken = fs.look(target);
    if (!taken) return fail(std::move(taken.error()));
    if (*taken) {
      Result<Path> free_name = unique_destination_path(fs, target);
      if (!free_name) return fail(std::move(free_name.error()));
      target = std::move(*free_name);
    }
    const Path temporary = temporary_path_beside(target, run.run_id, steps++);
    const AppliedOp step{from_text, target.native(), std::string(action)};
    Result<Placement> moved = run_journaled_step(
        outcome, run, step, temporary, [&] { return move_file(fs, source, target, temporary); });
    if (!moved) return fail(std::move(moved.error()));
    if (*moved == Placement::kDone) return {};
  }
}

}  // namespace sorvi::organise
