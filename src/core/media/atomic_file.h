#pragma once
// Writing a whole file so that readers see either nothing or all of it: the bytes go to
// a temporary name in the destination's folder, reach the disk, and are then renamed
// into place. A crash at any point leaves at most a stray temporary file (named
// ".sorvi-<uuid>.tmp"), never a partial file under the destination's name. Internal to
// sorvi::media; safe from any thread (each call has its own temporary name).

#include <filesystem>
#include <string_view>

#include "base/app_error.h"

namespace sorvi::media {

// Replaces any file at `destination`. Failures: "create {}", "write {}" or
// "rename {} -> {}" over the operating system's error; the temporary file is removed.
Status write_file_atomically(const std::filesystem::path& destination, std::string_view bytes);

}  // namespace sorvi::media
