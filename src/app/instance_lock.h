#pragma once
// The single-instance lock on a data directory: the lock of the file "sorvi.lock" in it,
// held alone (core/system/file_lock.h) for the life of the owning object. It keeps a
// second process away from a catalogue that one process is using; the lock goes with
// the process, however that ends, and is not inherited by child processes or kept
// across an exec.
//
// Move-only; one owner.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/app_error.h"
#include "core/system/file_lock.h"

namespace sorvi::app {

inline constexpr std::string_view kInstanceLockFileName = "sorvi.lock";

class InstanceLock {
 public:
  // The lock, or none when another open of the file (another process) holds it.
  // Fails when the lock file cannot be created or locked.
  static Result<std::optional<InstanceLock>> try_acquire(const std::filesystem::path& data_dir);

 private:
  explicit InstanceLock(system::FileLock lock) : lock_(std::move(lock)) {}
  system::FileLock lock_;
};

}  // namespace sorvi::app
