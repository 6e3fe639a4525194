/*
 * Works out the data directory as an absolute path, from the flag first and then from the
 * environment, which comes in as a function so that a caller can supply its own values.
 */
#include "platform/data_dir.h"

#include <cstdlib>

#include "config/app_config.h"

namespace sorvi::platform {

namespace {

// A variable set to the empty string counts as unset, so the search moves on to the next source.
std::optional<std::string> non_empty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

GetEnv process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Result<std::filesystem::path> resolve_data_dir(const std::optional<std::filesystem::path>& flag,
                                               const GetEnv& env) {
  // A folder named by the flag or by SORVI_DATA_DIR is used as given; kIdentifier is appended only
  // to a base found through XDG_DATA_HOME or HOME.
  if (flag && !flag->empty()) return std::filesystem::absolute(*flag);
  if (auto dir = non_empty(env("SORVI_DATA_DIR"))) return std::filesystem::absolute(*dir);
  std::filesystem::path base;
  if (auto xdg = non_empty(env("XDG_DATA_HOME"));
      xdg && std::filesystem::path(*xdg).is_absolute()) {
    base = *xdg;
  } else if (auto home = non_empty(env("HOME"));
             home && std::filesystem::path(*home).is_absolute()) {
    base = std::filesystem::path(*home) / ".local" / "share";
  } else {
    return fail(
        "cannot resolve the application data directory: neither XDG_DATA_HOME nor HOME names a "
        "folder");
  }
  return base / config::kIdentifier;
}

}  // namespace sorvi::platform
