#pragma once
// Settling the steps of a run that stopped (operation_journal.h): whether each step
// happened, found from the identities the journal noted rather than from contents;
// the work a half-done move across file systems left (removing its source) finished;
// and each temporary file removed, or, where the step's source is gone so that it may
// hold the only copy left, put in place under the step's target (or a free name
// beside it) and the step counted as done.
//
// Internal to sorvi::organise. Free functions over the given FileSystem; no lock.

#include <map>
#include <vector>

#include "base/app_error.h"
#include "core/organise/file_system.h"
#include "core/organise/operation_journal.h"

namespace sorvi::organise {

struct SettledSteps {
  std::vector<FileStep> done;  // in step order, each with the target finally used
  std::vector<FileStep>
      temporaries_left;  // steps whose temporary file could not be removed or placed
};

// Settles every step and flushes the folders that changed. Fails only when that flush
// fails: then nothing it did can be trusted to be on disk.
Result<SettledSteps> settle_steps(FileSystem& fs,
                                  const std::map<std::size_t, JournaledStep>& steps);

}  // namespace sorvi::organise
