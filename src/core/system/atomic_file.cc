/*
 * Writes a batch of files in two passes over one shared list of pending entries. The first pass
 * creates a temporary file for each destination, fills it and starts its writeback; the second
 * syncs, closes and renames them in the same order. A failure is kept in that file's own status
 * and the loop moves on, so one bad file does not stop the others. Temporary files that were not
 * renamed are unlinked when the list is destroyed on return.
 */
#include "core/system/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/path_text.h"
#include "base/context_messages.h"
#include "base/encoding.h"
#include "core/system/file_bytes.h"

namespace sorvi::system {
namespace {

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    // Best effort: a leftover temporary file is never mistaken for a derivative.
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::filesystem::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

// A write may take only part of the bytes: if 4 of 10 are taken, the next turn offers the
// remaining 6. Empty input succeeds without a system call.
Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status sync(int fd) {
  if (::fdatasync(fd) != 0) return fail_errno(errno);
  return {};
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& destination, std::string_view bytes) {
  const FileContents file{destination, bytes};
  return std::move(write_files_atomically(std::span(&file, 1)).front());
}

std::vector<Status> write_files_atomically(std::span<const FileContents> files) {
  struct Pending {
    std::unique_ptr<TemporaryFile> temporary;
    FileDescriptor file{-1};
    Status status;
  };
  std::vector<Pending> pending(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    Pending& p = pending[i];
    // Same folder as the destination, because rename cannot move a file across file systems.
    p.temporary = std::make_unique<TemporaryFile>(os_path(files[i].destination).parent_path() /
                                                  (".sorvi-" + new_uuid_v4() + ".tmp"));
    const int fd =
        ::open(p.temporary->path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      p.status = add_context<void>(fail_errno(errno), context_create_file(p.temporary->path()));
      continue;
    }
    p.file = FileDescriptor(fd);
    p.status = write_all(fd, files[i].bytes);
    // Starts the writing without waiting for it, so the waits below overlap.
    if (p.status) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  std::vector<Status> results;
  results.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    Pending& p = pending[i];
    // No descriptor means the open failed, and the status already carries its context. A failed
    // write leaves the descriptor open, so it gets its context further down.
    if (p.file.get() < 0) {
      results.push_back(std::move(p.status));
      continue;
    }
    // The data must be on disk before the rename is, or a power cut could leave an
    // empty file under the final name.
    Status written = std::move(p.status);
    if (written) written = sync(p.file.get());
    // Closed before the rename, so an error reported by close still keeps the old destination in
    // place.
    if (written) written = p.file.close();
    if (!written) {
      results.push_back(add_context(std::move(written), context_write_file(p.temporary->path())));
      continue;
    }
    if (::rename(p.temporary->path().c_str(), os_path(files[i].destination).c_str()) != 0) {
      results.push_back(add_context<void>(
          fail_errno(errno), context_rename_part_file(p.temporary->path(), files[i].destination)));
      continue;
    }
    // The temporary name is gone after the rename, so the destructor must not unlink it.
    p.temporary->keep();
    results.push_back({});
  }
  return results;
}

}  // namespace sorvi::system
