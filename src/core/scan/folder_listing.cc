/*
 * Reads a folder through one descriptor, which serves both the listing and the lookups of entries
 * listed without a type, so a folder renamed meanwhile is still the one asked.
 */
#include "core/scan/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "base/path_text.h"

namespace sorvi::scan {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

EntryType type_of(int dir_fd, const dirent& entry) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    // Some file systems do not report types while listing; ask for the entry itself.
    struct stat info {};
    // An entry deleted since it was listed fails here and counts as kOther; a link is not
    // followed, so it ends there too.
    if (::fstatat(dir_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::kOther;
    type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  return type == DT_DIR   ? EntryType::kFolder
         : type == DT_REG ? EntryType::kFile
                          : EntryType::kOther;
}

}  // namespace

std::vector<FolderEntry> list_folder(const std::string& path, bool follow_link) {
  // O_NOFOLLOW refuses a link only as the last part of the path; links above it are still
  // followed.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  const int fd = ::open(os_path(path).c_str(), flags);
  if (fd < 0) return {};
  const DirPtr dir(::fdopendir(fd));
  // On success the stream owns fd and closes it, so only the failure branch may close it by hand.
  if (!dir) {
    ::close(fd);
    return {};
  }
  std::vector<FolderEntry> entries;
  // A null ends the loop at the end and on a read error alike, keeping the entries read so far.
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Names in any bytes are listed by their catalogue text (base/path_text.h).
    entries.push_back({bytes_text(name), type_of(fd, *entry)});
  }
  return entries;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // "/" and "a" give "/a"; an empty folder also gains the separator.
  if (!joined.ends_with('/')) joined += '/';
  joined += name;
  return joined;
}

}  // namespace sorvi::scan
