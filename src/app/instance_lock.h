#pragma once
// The single-instance lock on a data directory: an exclusive advisory lock (flock) on
// the file "sorvi.lock" in it, held for the life of the owning object. It keeps a
// second process away from a catalogue that one process is using; the lock goes with
// the process, however that ends, and is not inherited by child processes or kept
// across an exec.
//
// Move-only; one owner.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/app_error.h"

namespace sorvi::app {

inline constexpr std::string_view kInstanceLockFileName = "sorvi.lock";

class InstanceLock {
 public:
  // The lock, or none when another open of the file (another process) holds it.
  // Fails when the lock file cannot be created or locked.
  static Result<std::optional<InstanceLock>> try_acquire(const std::filesystem::path& data_dir);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace sorvi::app
