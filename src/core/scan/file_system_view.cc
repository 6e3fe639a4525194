/*
 * Answers each question with fresh system calls and keeps no state, so one shared object serves
 * every caller. What cannot be examined is reported as unknown, as no device or as not empty,
 * never as gone or empty.
 */
#include "core/scan/file_system_view.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "base/path_text.h"

namespace sorvi::scan {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class RealFileSystemView final : public FileSystemView {
 public:
  EntryState entry_at(const std::string& path) const override {
    struct stat info {};
    if (::lstat(os_path(path).c_str(), &info) == 0) return EntryState::kPresent;
    // Only these two errors prove absence; a missing permission, for one, gives EACCES and says
    // nothing about the entry.
    return errno == ENOENT || errno == ENOTDIR ? EntryState::kGone : EntryState::kUnknown;
  }

  std::optional<std::uint64_t> folder_device(const std::string& path) const override {
    struct stat info {};
    if (::stat(os_path(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_dev);
  }

  bool folder_is_empty(const std::string& path) const override {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(os_path(path).c_str()));
    if (!dir) return false;
    for (;;) {
      // readdir() returns null both at the end and on an error, and leaves errno alone at the end,
      // so an older value would pass for a failure.
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      // The end, or a folder that could not be read to its end.
      if (!entry) return errno == 0;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") return false;
    }
  }
};

}  // namespace

const FileSystemView& real_file_system_view() {
  static const RealFileSystemView view;
  return view;
}

}  // namespace sorvi::scan
