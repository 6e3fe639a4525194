#pragma once
// An advisory lock (flock) on a lock file, shared or held alone, kept for the life of
// the object. Each lock opens the file afresh, so two locks of one process exclude each
// other as the locks of two processes do. The lock goes with the process however that
// ends, and is not inherited by child processes or kept across an exec.
//
// Move-only; one owner.

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/app_error.h"
#include "core/system/file_bytes.h"

namespace sorvi::system {

class FileLock {
 public:
  enum class Mode { kShared, kAlone };

  // Waits for the lock as long as it takes. The file is created when missing. Fails
  // with the system's error when it cannot be opened or locked.
  static Result<FileLock> wait(const std::filesystem::path& file, Mode mode);

  // The lock, or none when others keep it from being had within `patience` (none at all
  // tries once). Fails as wait() does.
  static Result<std::optional<FileLock>> try_for(const std::filesystem::path& file, Mode mode,
                                                 std::chrono::milliseconds patience = {});

  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Closing the file releases the lock.
  ~FileLock() = default;

 private:
  explicit FileLock(FileDescriptor fd) : fd_(std::move(fd)) {}

  FileDescriptor fd_;
};

}  // namespace sorvi::system
