#pragma once
// Writing a whole file so that readers see either nothing or all of it: the bytes go to
// a temporary name in the destination's folder, reach the disk, and are then renamed
// into place. A crash at any point leaves at most a stray temporary file (named
// ".sorvi-<uuid>.tmp"), never a partial file under the destination's name. Safe from any
// thread (each call has its own temporary name).

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace sorvi::system {

// Replaces any file at `destination`. Failures: "create {}", "write {}" or
// "rename {} -> {}" over the operating system's error; the temporary file is removed.
Status write_file_atomically(const std::filesystem::path& destination, std::string_view bytes);

// A file to write; the bytes are borrowed for the call.
struct FileContents {
  std::filesystem::path destination;
  std::string_view bytes;
};

// Writes each file as write_file_atomically does, whole or not at all, but waits for
// the disk about once for all of them instead of once per file: every file's bytes are
// on their way to the disk before the first is waited for. One status per file, in
// order, each with write_file_atomically's failures.
std::vector<Status> write_files_atomically(std::span<const FileContents> files);

}  // namespace sorvi::system
