#include "core/system/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/path_text.h"

namespace sorvi::system {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  // A read-only descriptor has nothing to lose at close; writers call close() first.
  if (fd_ >= 0) ::close(fd_);
}

Status FileDescriptor::close() {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return fail_errno(errno);
  return {};
}

namespace {

// The descriptor `fd` (owned from here) when it is a regular file.
Result<FileDescriptor> regular_file(int fd) {
  FileDescriptor file(fd);
  struct stat info{};
  if (::fstat(fd, &info) != 0) return fail_errno(errno);
  // A folder fails as reading it would, with the system's own message.
  if (S_ISDIR(info.st_mode)) return fail_errno(EISDIR);
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  return file;
}

}  // namespace

Result<FileDescriptor> open_for_reading(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO is opened at once to be refused; reads from a regular file
  // never block, whatever the flag says.
  // A file named in any bytes is opened by them (base/path_text.h).
  const int fd = ::open(os_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail_errno(errno);
  return regular_file(fd);
}

Result<std::size_t> read_fully(int fd, std::span<std::byte> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<std::uint64_t> file_size(int fd) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) return fail_errno(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

Result<std::string> read_file_prefix(const std::filesystem::path& path, std::size_t count) {
  auto file = open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  std::string bytes(count, '\0');
  auto got = read_fully(file->get(), std::as_writable_bytes(std::span(bytes)));
  if (!got) return std::unexpected(std::move(got.error()));
  bytes.resize(*got);
  return bytes;
}

namespace {

// The rest of the open file, read to its end.
Result<std::string> read_to_end(const FileDescriptor& file) {
  auto size = file_size(file.get());
  if (!size) return std::unexpected(std::move(size.error()));

  // One byte more than the expected size, so a file that grew shows it at once.
  std::string bytes(static_cast<std::size_t>(*size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    auto span = std::as_writable_bytes(std::span(bytes)).subspan(filled);
    auto got = read_fully(file.get(), span);
    if (!got) return std::unexpected(std::move(got.error()));
    filled += *got;
    if (filled < bytes.size()) break;
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
  auto file = open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  return read_to_end(*file);
}

Result<std::optional<std::string>> read_file_bytes_if_present(const std::filesystem::path& path) {
  // A file named in any bytes is opened by them (base/path_text.h).
  const int fd = ::open(os_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return fail_errno(errno);
  }
  Result<FileDescriptor> file = regular_file(fd);
  if (!file) return std::unexpected(std::move(file.error()));
  return read_to_end(*file);
}

Result<std::string> read_small_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  auto file = open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  auto size = file_size(file->get());
  if (!size) return std::unexpected(std::move(size.error()));
  if (*size > max_bytes) {
    return fail("file of {} bytes is larger than the limit of {} bytes", *size, max_bytes);
  }
  // Read to the size found: a file still being written is read as far as it was.
  std::string bytes(static_cast<std::size_t>(*size), '\0');
  auto got = read_fully(file->get(), std::as_writable_bytes(std::span(bytes)));
  if (!got) return std::unexpected(std::move(got.error()));
  bytes.resize(*got);
  return bytes;
}

}  // namespace sorvi::system
