/*
 * Remembers one folder by device and inode, and tests a path by climbing from it towards the root,
 * comparing each step with that identity.
 */
#include "core/scan/data_folder.h"

#include <sys/stat.h>

#include <system_error>

#include "base/path_text.h"

namespace sorvi::scan {

namespace fs = std::filesystem;

DataFolder::DataFolder(const fs::path& folder) {
  struct stat info {};
  if (!folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    identity_ = Identity{info.st_dev, info.st_ino};
  }
}

bool DataFolder::is(const std::string& path) const {
  if (!identity_) return false;
  struct stat info {};
  return ::stat(os_path(path).c_str(), &info) == 0 && info.st_dev == identity_->device &&
         info.st_ino == identity_->inode;
}

bool DataFolder::holds(const std::string& path) const {
  if (!identity_ || path.empty()) return false;
  std::error_code error;
  fs::path at = fs::absolute(path, error);
  // Unlike canonical(), this accepts a path whose last parts do not exist, so a deleted file is
  // still resolved through its folders.
  if (!error) at = fs::weakly_canonical(at, error);
  if (error) at = fs::path(path);
  // Resolved, every folder above is a real folder: one of them may be the data folder.
  for (;; at = at.parent_path()) {
    if (is(at.native())) return true;
    // The root is its own parent, which ends the climb; a relative path left unresolved ends at
    // the empty path.
    if (at == at.parent_path() || at.empty()) return false;
  }
}

}  // namespace sorvi::scan
