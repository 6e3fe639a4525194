#pragma once
// Everything the on-device AI takes from outside: the host interpreters and package
// list of the private environment, the model addresses, and how downloads behave.
// One value, copied freely; tests build their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ai/model_download.h"
#include "core/ai/model_sources.h"
#include "core/ai/python_runtime.h"

namespace sorvi::ai {

struct AiSettings {
  PythonRuntimeSettings runtime = pinned_runtime_settings();
  ModelSources models = compiled_in_model_sources();
  DownloadSettings download;
  // The most bytes taken out of the face-recognition archive: the model is about
  // 13 MB, so a larger entry is refused rather than allowed to fill the disk.
  std::uint64_t max_extracted_bytes = 512ull * 1024 * 1024;
};

using GetEnvironment = std::function<std::optional<std::string>(const char* name)>;

// The compiled-in settings with the environment's overrides: SORVI_PYTHON names the one
// host interpreter to make the private environment with (instead of searching for
// one), and SORVI_MODEL_STORE a model store that serves every model file.
AiSettings ai_settings_from_environment(const GetEnvironment& env);

}  // namespace sorvi::ai
