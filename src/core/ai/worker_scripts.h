#pragma once
// The worker scripts in the private environment's folder: the copies built into the
// program are written there whenever the file on disk differs, through a temporary
// file and a rename, so a starting worker never reads half a script; the protocol
// module both scripts import ("worker_protocol.py") is written beside them first. Writes of one
// script are serialised inside the process. Safe from any thread.

#include <filesystem>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"
#include "core/ai/worker_limits.h"
#include "core/system/child_process.h"

namespace sorvi::ai {

// The environment's interpreter and a script beside it.
struct WorkerProgram {
  std::filesystem::path interpreter;
  std::filesystem::path script;
};

// Prepares the private environment, then "ml_python/face_worker.py". Failures: the
// environment's, "create {}" (the folder) or "write {}" (the script).
Result<WorkerProgram> ensure_face_worker_script(const std::filesystem::path& data_dir,
                                               const AiSettings& settings);

// The same for "ml_python/clip_worker.py".
Result<WorkerProgram> ensure_clip_worker_script(const std::filesystem::path& data_dir,
                                               const AiSettings& settings);

// How a worker script is started: in a Python environment of its own, without our
// PYTHONPATH, PYTHONHOME and PYTHONSTARTUP (they would mix the user's own Python into
// the private one), in UTF-8 mode (paths and texts outside ASCII pass intact), and
// with standard error collected (a one-shot run) or passed on to ours under `label` (a
// stream worker, "[face] worker"); the limits' caps on its output.
system::ChildOptions worker_child_options(system::ErrorStream error_stream, std::string label,
                                          const WorkerLimits& limits);

}  // namespace sorvi::ai
