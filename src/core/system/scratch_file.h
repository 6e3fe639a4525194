#pragma once
// ScratchFile: an unnamed file for bytes a computation sets aside rather than hold in
// memory while it runs (the vectors of a hundred thousand faces being grouped). No name
// ever links to it: its bytes go when it is dropped, or with the process however it
// ends, and no other program can open it by a path.
//
// Appends one thread at a time; read_at is safe from any thread beside other reads
// (positioned reads, no shared offset).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "base/app_error.h"
#include "core/system/file_bytes.h"

namespace sorvi::system {

class ScratchFile {
 public:
  // A new empty file in `folder`, readable and writable by this process alone. A folder
  // on a disk is the point: one held in memory (a tmpfs /tmp) saves nothing. Fails with
  // the system's error (a missing, read-only or full folder).
  static Result<ScratchFile> create(const std::filesystem::path& folder);

  // Writes `bytes` at the end. A failure (the disk full) leaves the end where it was.
  Status append(std::span<const std::byte> bytes);
  // Fills `out` from `offset`; reading past the end is a failure.
  Status read_at(std::uint64_t offset, std::span<std::byte> out) const;

  std::uint64_t size() const { return size_; }

 private:
  explicit ScratchFile(FileDescriptor fd) : fd_(std::move(fd)) {}

  FileDescriptor fd_;
  std::uint64_t size_ = 0;
};

}  // namespace sorvi::system
