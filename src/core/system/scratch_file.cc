#include "core/system/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace sorvi::system {
namespace {

// A file made under a random name and unlinked at once, where the file system cannot
// make an unnamed one.
Result<int> named_then_unlinked(const std::filesystem::path& folder) {
  std::string name = (folder / "sorvi-scratch-XXXXXX").string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  // Unlinked before any byte is written: a failure here leaves an empty file behind.
  (void)::unlink(name.c_str());
  return fd;
}

}  // namespace

Result<ScratchFile> ScratchFile::create(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    // Older kernels and some file systems make no unnamed files.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail_errno(errno);
    Result<int> named = named_then_unlinked(folder);
    if (!named) return fail(std::move(named.error()));
    fd = *named;
  }
  return ScratchFile(FileDescriptor(fd));
}

Status ScratchFile::append(std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(size_ + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    done += static_cast<std::size_t>(wrote);
  }
  size_ += bytes.size();
  return {};
}

Status ScratchFile::read_at(std::uint64_t offset, std::span<std::byte> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_.get(), out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (got == 0) return fail("scratch file ends at {} bytes", offset + done);
    done += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace sorvi::system
