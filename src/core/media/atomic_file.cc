#include "core/media/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/context_messages.h"
#include "base/encoding.h"
#include "core/media/file_bytes.h"

namespace sorvi::media {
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
  TemporaryFile temporary(destination.parent_path() / (".sorvi-" + new_uuid_v4() + ".tmp"));
  const int fd = ::open(temporary.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return add_context<void>(fail_errno(errno), context_create_file(temporary.path()));
  FileDescriptor file(fd);

  // The data must be on disk before the rename is, or a power cut could leave an empty
  // file under the final name.
  Status written = write_all(file.get(), bytes);
  if (written) written = sync(file.get());
  if (written) written = file.close();
  if (!written) return add_context(std::move(written), context_write_file(temporary.path()));

  if (::rename(temporary.path().c_str(), destination.c_str()) != 0) {
    return add_context<void>(fail_errno(errno),
                             context_rename_part_file(temporary.path(), destination));
  }
  temporary.keep();
  return {};
}

}  // namespace sorvi::media
