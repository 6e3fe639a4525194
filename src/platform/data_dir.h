#pragma once
// Where the application keeps its data: the folder named after the application
// identifier ("com.sorvi.app") in the user's data folder, $XDG_DATA_HOME (by default
// ~/.local/share). --data-dir, then SORVI_DATA_DIR, take its place when given.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/app_error.h"

namespace sorvi::platform {

// Reads one environment variable; none when unset.
using GetEnv = std::function<std::optional<std::string>(const char* name)>;
GetEnv process_environment();

// The data directory, absolute. A relative XDG_DATA_HOME is ignored, as the XDG rules
// ask; a relative --data-dir or SORVI_DATA_DIR is taken from the current folder. Fails
// when no folder can be named (no HOME either).
Result<std::filesystem::path> resolve_data_dir(const std::optional<std::filesystem::path>& flag,
                                               const GetEnv& env);

}  // namespace sorvi::platform
