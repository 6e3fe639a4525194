#pragma once
// Open file descriptors, and whole-file and prefix reads, with the operating system's
// errors (no context added).
//
// Only regular files are read. A FIFO would block the reader until some writer came,
// and a device such as /dev/zero never ends: a picture, a thumbnail or a sidecar that
// is one of those (or a link to one) is refused before a byte is read, so no scan or
// analysis can hang on it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/app_error.h"

namespace sorvi::system {

// An open file descriptor, closed when dropped. Move-only; one thread at a time.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  // Closes now and reports the failure (a late write error can surface here).
  Status close();

 private:
  int fd_;
};

// Opens the file read-only (links followed). Fails with the system's error (a folder
// with EISDIR's), or with "not a regular file" when the opened descriptor is anything
// else (a FIFO is opened without waiting for a writer, then refused).
Result<FileDescriptor> open_for_reading(const std::filesystem::path& path);

// The whole file when it is a regular file of at most `max_bytes` bytes, as
// open_for_reading opens it; fails as open_for_reading does, or when the opened file is
// larger. For files that must stay small, such as thumbnails.
Result<std::string> read_small_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Reads until `buffer` is full or the file ends; returns how many bytes were read.
// Interrupted reads are retried.
Result<std::size_t> read_fully(int fd, std::span<std::byte> buffer);

// Reads the whole file. The size is taken from the file system first; a file that
// grows while it is read is read to its new end.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// The same, or none when no file has the path (a dangling link included).
Result<std::optional<std::string>> read_file_bytes_if_present(const std::filesystem::path& path);

// The file's first `count` bytes, or all of a shorter file.
Result<std::string> read_file_prefix(const std::filesystem::path& path, std::size_t count);

// The size in bytes of the open file.
Result<std::uint64_t> file_size(int fd);

}  // namespace sorvi::system
