#pragma once
// Everything the on-device AI takes from outside: the host interpreters and package
// list of the private environment, the model addresses, how downloads behave, and how
// long the worker scripts may take.
// One value, copied freely; tests build their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ai/model_download.h"
#include "core/ai/model_sources.h"
#include "core/ai/python_runtime.h"
#include "core/ai/worker_limits.h"

namespace sorvi::ai {

struct AiSettings {
  PythonRuntimeSettings runtime = pinned_runtime_settings();
  ModelSources models = compiled_in_model_sources();
  DownloadSettings download;
  // The most bytes taken out of the face-recognition archive: the model is about
  // 13 MB, so a larger entry is refused rather than allowed to fill the disk.
  std::uint64_t max_extracted_bytes = 512ull * 1024 * 1024;
  WorkerLimits workers;
};

using GetEnvironment = std::function<std::optional<std::string>(const char* name)>;

// The compiled-in settings with the environment's overrides: SORVI_PYTHON names the one
// host interpreter to make the private environment with (instead of searching for
// one), SORVI_MODEL_STORE a model store that serves every model file, and
// SORVI_WORKER_TIME_LIMIT the seconds a worker may take to get ready and to answer each
// request (a positive number; anything else leaves the defaults).
AiSettings ai_settings_from_environment(const GetEnvironment& env);

}  // namespace sorvi::ai
