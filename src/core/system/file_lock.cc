/*
 * Takes flock locks on a freshly opened descriptor and moves that descriptor into the FileLock it
 * returns. wait() blocks inside flock, while try_for() polls without blocking until a deadline. On
 * failure or timeout the local descriptor closes as it goes out of scope.
 */
#include "core/system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "base/context_messages.h"

namespace sorvi::system {

namespace {

using Clock = std::chrono::steady_clock;

// How often a lock that others hold is tried again while there is patience left.
constexpr std::chrono::milliseconds kRetryEvery{10};

Result<FileDescriptor> open_lock_file(const std::filesystem::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    return fail(AppError::from_errno(errno).with_context(context_open_file(file)()));
  }
  return fd;
}

int operation_of(FileLock::Mode mode) {
  return mode == FileLock::Mode::kShared ? LOCK_SH : LOCK_EX;
}

AppError lock_error(int error, const std::filesystem::path& file) {
  return AppError::from_errno(error).with_context("lock " + display_path(file));
}

}  // namespace

Result<FileLock> FileLock::wait(const std::filesystem::path& file, Mode mode) {
  Result<FileDescriptor> fd = open_lock_file(file);
  if (!fd) return fail(std::move(fd.error()));
  // A signal handler can interrupt the blocking call; that is no failure, so the wait starts
  // again.
  while (::flock(fd->get(), operation_of(mode)) != 0) {
    if (errno != EINTR) return fail(lock_error(errno, file));
  }
  return FileLock(std::move(*fd));
}

Result<std::optional<FileLock>> FileLock::try_for(const std::filesystem::path& file, Mode mode,
                                                  std::chrono::milliseconds patience) {
  Result<FileDescriptor> fd = open_lock_file(file);
  if (!fd) return fail(std::move(fd.error()));
  const Clock::time_point deadline = Clock::now() + patience;
  for (;;) {
    if (::flock(fd->get(), operation_of(mode) | LOCK_NB) == 0) {
      return std::optional<FileLock>(FileLock(std::move(*fd)));
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return fail(lock_error(errno, file));
    // The deadline is looked at only after an attempt, so zero patience still tries once. With 25
    // ms, the tries fall at about 0, 10, 20 and 30 ms, and the last one gives up.
    if (Clock::now() >= deadline) return std::optional<FileLock>();
    std::this_thread::sleep_for(kRetryEvery);
  }
}

}  // namespace sorvi::system
