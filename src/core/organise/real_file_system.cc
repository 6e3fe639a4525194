// The machine's file system through POSIX and Linux calls. Every entry the operations
// create is created exclusively (O_EXCL, renameat2 with RENAME_NOREPLACE, or link and
// unlink where a file system lacks that flag), so a file that appears at a target at
// the last moment is never replaced. Flushes are fsync calls on the files and folders
// themselves; many of them run side by side, so that the disk commits them together
// instead of one after another.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <system_error>
#include <thread>
#include <vector>

#include "base/path_text.h"
#include "core/organise/file_system.h"

namespace sorvi::organise {
// The file operations name files by their catalogue text (base/path_text.h): each call
// below hands the system the bytes that text stands for (os_path).

namespace {

// A file descriptor with one owner.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the error close gives (a late write error shows here).
  Status close() {
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) return fail_errno(errno);
    return {};
  }

 private:
  void reset() {
    // A close error is of no interest on the paths that only read or have failed.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// A journal is made under "." + its name + this, and renamed once it is locked.
constexpr std::string_view kOpeningSuffix = ".opening";

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

Status write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// Reads up to buffer.size() bytes, fewer only at the end of the file.
Result<std::size_t> read_full(int fd, std::span<char> buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + total, buffer.size() - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

Status copy_bytes(int in, int out) {
  // copy_file_range lets the kernel (or the file system, by sharing extents) do the
  // work; where it cannot between these two files, plain reads and writes do.
  for (;;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (copied == 0) return {};
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return fail_errno(errno);
    }
    break;
  }
  std::array<char, 1 << 16> buffer;
  for (;;) {
    Result<std::size_t> got = read_full(in, buffer);
    if (!got) return fail(std::move(got.error()));
    if (*got == 0) return {};
    if (Status written = write_all(out, buffer.data(), *got); !written) return written;
  }
}

// Opens `path` (a file or a folder) only to flush it, and flushes it.
Status fsync_path(const Path& path) {
  Fd fd(::open(os_path(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return fail_errno(errno);
  if (::fsync(fd.get()) != 0) return fail_errno(errno);
  return {};
}

// The most flushes in flight at once: each one mostly waits for the disk, and the
// disk commits the waiting ones together.
constexpr std::size_t kFlushesInFlight = 16;

// Files copied side by side: a copy mostly waits for the kernel to move its bytes, and
// a few at once keep it busy.
constexpr std::size_t kConcurrentCopies = 4;

// From this many paths on, each file system holding them is flushed whole: one call
// that waits for the disk once, rather than a flush per file. It writes out what else
// is waiting on that file system too, which costs little beside the files of a batch.
constexpr std::size_t kWholeFileSystemFrom = 64;

// Flushes every path, several at a time; the first failure (in path order) is returned
// once all have been tried.
Status fsync_all(std::span<const Path> paths) {
  if (paths.size() == 1) return fsync_path(paths.front());
  std::vector<Status> outcomes(paths.size());
  const std::size_t workers = std::min(kFlushesInFlight, paths.size());
  {
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (std::size_t worker = 0; worker < workers; ++worker) {
      threads.emplace_back([&, worker] {
        for (std::size_t i = worker; i < paths.size(); i += workers) outcomes[i] = fsync_path(paths[i]);
      });
    }
  }
  for (Status& outcome : outcomes) {
    if (!outcome) return outcome;
  }
  return {};
}

// Flushes the file systems holding the paths, each once.
Status syncfs_all(std::span<const Path> paths) {
  std::set<dev_t> done;
  for (const Path& path : paths) {
    struct stat st {};
    if (::lstat(os_path(path).c_str(), &st) != 0) return fail_errno(errno);
    if (!done.insert(st.st_dev).second) continue;
    Fd fd(::open(os_path(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return fail_errno(errno);
    // Since Linux 5.8 a write-back error on the file system since `fd` was opened is
    // reported here; before that only the writing itself is waited for.
    if (::syncfs(fd.get()) != 0) return fail_errno(errno);
  }
  return {};
}

Status flush_all(std::span<const Path> paths) {
  return paths.size() >= kWholeFileSystemFrom ? syncfs_all(paths) : fsync_all(paths);
}

// Asks the kernel to start writing the file's bytes now, so that by the time the batch
// is flushed most of them are on disk. Only a hint: the flush reports what failed.
void start_writing(int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

// A new file made under `to` by `fill`, which writes its bytes into the descriptor:
// kTaken when something stands there; on failure the partial file is removed.
template <class Fill>
Result<Placement> create_new_file(const Path& to, mode_t mode, Fill&& fill) {
  Fd out(::open(os_path(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!out.valid()) {
    if (errno == EEXIST) return Placement::kTaken;
    return fail_errno(errno);
  }
  Status filled = std::forward<Fill>(fill)(out.get());
  if (filled) filled = out.close();
  if (!filled) {
    out = Fd();
    // We created it. Should the folder refuse the removal (it turned read-only), the
    // caller's journal still names the file, and a later run removes it.
    ::unlink(os_path(to).c_str());
    return fail(std::move(filled.error()));
  }
  return Placement::kDone;
}

// Lines wait in memory until the next sync: one write and one flush per batch of
// steps rather than a write per line.
class RealJournalWriter final : public JournalWriter {
 public:
  explicit RealJournalWriter(Fd fd) : fd_(std::move(fd)) {}
  Status append_line(std::string_view line) override {
    waiting_.append(line);
    waiting_.push_back('\n');
    return {};
  }
  Status sync() override {
    if (Status written = write_all(fd_.get(), waiting_.data(), waiting_.size()); !written) return written;
    waiting_.clear();
    if (::fdatasync(fd_.get()) != 0) return fail_errno(errno);
    return {};
  }

 private:
  Fd fd_;  // opened for appending; its lock goes with it
  std::string waiting_;
};

class RealFileSystem final : public FileSystem {
 public:
  Result<std::optional<Entry>> look(const Path& path) override {
    struct stat st {};
    if (::lstat(os_path(path).c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::optional<Entry>();
      return fail_errno(errno);
    }
    return Entry{kind_of(st.st_mode), static_cast<std::uint64_t>(st.st_dev),
                 static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size)};
  }

  Status make_folders(const Path& folder) override {
    // The missing folders, deepest first.
    std::vector<Path> missing;
    for (Path at = folder; !at.empty(); at = at.parent_path()) {
      struct stat st {};
      if (::stat(os_path(at).c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return fail_errno(ENOTDIR);
        break;
      }
      if (errno != ENOENT) return fail_errno(errno);
      missing.push_back(at);
      if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (::mkdir(os_path(*it).c_str(), 0777) != 0 && errno != EEXIST) return fail_errno(errno);
    }
    // Each new folder must be named durably in its parent, or a power cut could take
    // it away with the files placed in it.
    std::vector<Path> parents;
    for (const Path& made : missing) parents.push_back(made.has_parent_path() ? made.parent_path() : Path("."));
    return fsync_all(parents);
  }

  Result<Placement> rename_new(const Path& from, const Path& to) override {
    if (::renameat2(AT_FDCWD, os_path(from).c_str(), AT_FDCWD, os_path(to).c_str(), RENAME_NOREPLACE) == 0) {
      return Placement::kDone;
    }
    if (errno == EEXIST) return Placement::kTaken;
    if (errno == EXDEV) return Placement::kOtherDevice;
    if (errno != EINVAL && errno != ENOSYS) return fail_errno(errno);
    // This file system has no no-replace rename: a hard link cannot replace either.
    if (::link(os_path(from).c_str(), os_path(to).c_str()) != 0) {
      if (errno == EEXIST) return Placement::kTaken;
      if (errno == EXDEV) return Placement::kOtherDevice;
      return fail_errno(errno);
    }
    if (::unlink(os_path(from).c_str()) != 0) {
      const int code = errno;
      ::unlink(os_path(to).c_str());  // back to one name; the source is untouched either way
      return fail_errno(code);
    }
    return Placement::kDone;
  }

  Result<Placement> copy_new(const Path& from, const Path& to) override {
    Fd in(::open(os_path(from).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) return fail_errno(errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return fail_errno(errno);
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    return create_new_file(to, 0600, [&](int out) -> Status {
      if (Status copied = copy_bytes(in.get(), out); !copied) return copied;
      start_writing(out);
      if (::fchmod(out, st.st_mode & 07777) != 0) return fail_errno(errno);
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      if (::futimens(out, times) != 0) return fail_errno(errno);
      return {};
    });
  }

  Result<Placement> write_new(const Path& path, std::string_view bytes) override {
    return create_new_file(path, 0666, [&](int out) -> Status {
      if (Status written = write_all(out, bytes.data(), bytes.size()); !written) return written;
      start_writing(out);
      return {};
    });
  }

  Status remove_file(const Path& path) override {
    if (::unlink(os_path(path).c_str()) != 0) return fail_errno(errno);
    return {};
  }

  Result<bool> same_contents(const Path& a, const Path& b) override {
    Fd first(::open(os_path(a).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!first.valid()) return fail_errno(errno);
    Fd second(::open(os_path(b).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!second.valid()) return fail_errno(errno);
    struct stat sa {}, sb {};
    if (::fstat(first.get(), &sa) != 0 || ::fstat(second.get(), &sb) != 0) {
      return fail_errno(errno);
    }
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return false;
    if (sa.st_size != sb.st_size) return false;
    std::array<char, 1 << 16> left, right;
    for (;;) {
      Result<std::size_t> got_left = read_full(first.get(), left);
      if (!got_left) return fail(std::move(got_left.error()));
      Result<std::size_t> got_right = read_full(second.get(), right);
      if (!got_right) return fail(std::move(got_right.error()));
      if (*got_left != *got_right) return false;
      if (*got_left == 0) return true;
      if (std::memcmp(left.data(), right.data(), *got_left) != 0) return false;
    }
  }

  Result<std::string> read_small_file(const Path& path, std::size_t max_bytes) override {
    Fd fd(::open(os_path(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return fail_errno(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail_errno(errno);
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return fail("larger than {} bytes", max_bytes);
    std::string bytes(max_bytes + 1, '\0');
    Result<std::size_t> got = read_full(fd.get(), bytes);
    if (!got) return fail(std::move(got.error()));
    if (*got > max_bytes) return fail("larger than {} bytes", max_bytes);
    bytes.resize(*got);
    return bytes;
  }

  Status flush_files(std::span<const Path> files) override { return flush_all(files); }

  std::size_t concurrent_calls() const override { return kConcurrentCopies; }

  Status flush_folders(std::span<const Path> folders) override { return flush_all(folders); }

  Result<std::unique_ptr<JournalWriter>> start_journal(const Path& folder,
                                                       std::string_view name) override {
    if (Status made = make_folders(folder); !made) return fail(std::move(made.error()));
    // Made under a name readers ignore, locked, then renamed: a reader never sees an
    // unlocked journal of a live run.
    const Path opening = folder / ("." + std::string(name) + std::string(kOpeningSuffix));
    const Path final_path = folder / std::string(name);
    Fd fd(::open(os_path(opening).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.valid()) return fail_errno(errno);
    if (::flock(fd.get(), LOCK_EX) != 0 ||
        ::renameat2(AT_FDCWD, os_path(opening).c_str(), AT_FDCWD, os_path(final_path).c_str(), RENAME_NOREPLACE) != 0) {
      const int code = errno;
      ::unlink(os_path(opening).c_str());
      return fail_errno(code);
    }
    const Path folders[] = {folder};
    if (Status flushed = fsync_all(folders); !flushed) return fail(std::move(flushed.error()));
    return std::unique_ptr<JournalWriter>(std::make_unique<RealJournalWriter>(std::move(fd)));
  }

  Result<std::vector<ClaimedJournal>> claim_abandoned_journals(const Path& folder,
                                                               std::string_view suffix) override {
    std::vector<ClaimedJournal> claimed;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(os_path(folder).c_str()), &::closedir);
    if (!dir) {
      if (errno == ENOENT) return claimed;
      return fail_errno(errno);
    }
    for (errno = 0; const dirent* entry = ::readdir(dir.get()); errno = 0) {
      const std::string_view name = entry->d_name;
      const bool opening = name.starts_with(".") && name.ends_with(kOpeningSuffix);
      if (!opening && (name.starts_with(".") || !name.ends_with(suffix))) continue;
      const Path path = folder / bytes_text(name);
      Fd fd(::open(os_path(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      if (!fd.valid()) {
        if (errno == ENOENT) continue;  // finished and removed meanwhile
        return fail_errno(errno);
      }
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) continue;  // a live run owns it
        return fail_errno(errno);
      }
      if (opening) {
        // Its writer died before the journal had a name, so before any file step.
        ::unlink(os_path(path).c_str());
        continue;
      }
      std::string text;
      std::array<char, 1 << 16> buffer;
      for (;;) {
        Result<std::size_t> got = read_full(fd.get(), buffer);
        if (!got) return fail(std::move(got.error()));
        if (*got == 0) break;
        text.append(buffer.data(), *got);
      }
      auto lock = std::make_shared<Fd>(std::move(fd));
      claimed.push_back({path, std::move(text), std::shared_ptr<void>(lock, lock.get())});
    }
    if (errno != 0) return fail_errno(errno);
    return claimed;
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_real_file_system() { return std::make_unique<RealFileSystem>(); }

}  // namespace sorvi::organise
