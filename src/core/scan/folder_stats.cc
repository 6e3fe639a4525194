#include "core/scan/folder_stats.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace sorvi::scan {

FolderStats::~FolderStats() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

int FolderStats::stat(const std::string& path, struct stat& info) {
  const std::size_t slash = path.rfind('/');
  // A name of its own, below a folder named by the path.
  if (slash != std::string::npos && slash > 0 && slash + 1 < path.size()) {
    const std::string_view folder(path.data(), slash);
    if (folder != folder_) {
      if (folder_fd_ >= 0) ::close(folder_fd_);
      folder_.assign(folder);
      folder_fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    // Without its folder open the whole path is asked, for the error it gives.
    if (folder_fd_ >= 0) {
      return ::fstatat(folder_fd_, path.c_str() + slash + 1, &info, 0) == 0 ? 0 : errno;
    }
  }
  return ::stat(path.c_str(), &info) == 0 ? 0 : errno;
}

}  // namespace sorvi::scan
