#pragma once
// The AI prefetch: at every start, and whenever the interface asks again, a background
// thread makes sure the private Python environment and both model sets are in place,
// downloading what is missing, and reports its progress and outcome by events:
//
//   "model-download-progress"  ModelDownloadProgress: the phase markers {"python",
//                              "venv"}, {"face", "models"}, {"clip", "models"}, and one
//                              "download" report per piece of a download
//   "ai-prefetch-done"         AiPrefetchStatus, once per run, its "running" false
//
// At most one prefetch runs at a time (the process-wide prefetch flag). The message of
// the most recent run's first failure (the runtime's, the face models', the image-text
// models', in this order) is kept for the life of the process, and whether it was for
// want of a Python on the computer (pythonMissing); a later success does not clear
// them. Safe to call from any thread.

#include <filesystem>
#include <memory>
#include <string_view>

#include "base/event_sink.h"
#include "core/ai/ai_settings.h"
#include "records/ai_records.h"

namespace sorvi::ai {

inline constexpr std::string_view kModelDownloadProgressEvent = "model-download-progress";
inline constexpr std::string_view kAiPrefetchDoneEvent = "ai-prefetch-done";

// Starts the prefetch thread unless one runs; returns at once. A thread that cannot be
// made is a panic ("failed to spawn thread"), after the flag is cleared again.
void start_ai_prefetch(std::shared_ptr<EventSink> events, std::filesystem::path data_dir,
                       AiSettings settings);

// What is ready now, whether a prefetch runs, and the last failure; never fails.
AiPrefetchStatus ai_prefetch_status(const std::filesystem::path& data_dir);

}  // namespace sorvi::ai
