/*
 * Lists media files by a recursive walk that appends to one shared vector, which is what keeps the
 * walk's order, and separately reports the roots that are no folders.
 */
#include "core/scan/library_walker.h"

#include <algorithm>
#include <system_error>

#include "base/path_text.h"
#include "core/scan/folder_listing.h"
#include "core/scan/media_kind.h"

namespace sorvi::scan {
namespace {

void walk(const std::string& folder, bool is_root, const DataFolder& data_folder,
          std::vector<std::filesystem::path>& files) {
  for (const FolderEntry& entry : list_folder(folder, is_root)) {
    if (entry.type == EntryType::kFolder) {
      std::string path = join_path(folder, entry.name);
      // Testing for the data folder itself is enough here: the walk never enters it, so nothing
      // inside it is met.
      if (!data_folder.is(path)) walk(path, false, data_folder, files);
    } else if (entry.type == EntryType::kFile && media_kind_for_path(entry.name)) {
      files.emplace_back(join_path(folder, entry.name));
    }
  }
}

// A root holding a NUL would be walked as the folder named by its text up to the NUL.
bool walkable(const std::string& root) {
  return !root.empty() && root.find('\0') == std::string::npos;
}

}  // namespace

std::vector<std::filesystem::path> list_media_files(std::span<const std::string> roots,
                                                    const DataFolder& data_folder) {
  std::vector<std::filesystem::path> files;
  for (const std::string& root : roots) {
    // A root may start inside the data folder, hence the wider test than the one made during the
    // walk.
    if (walkable(root) && !data_folder.holds(root)) walk(root, true, data_folder, files);
  }
  return files;
}

std::vector<std::string> missing_roots(std::span<const std::string> roots) {
  std::vector<std::string> missing;
  for (const std::string& root : roots) {
    std::error_code error;
    // With the error code, a failed query yields false instead of throwing, so such a root is
    // reported as missing.
    const bool folder = walkable(root) && std::filesystem::is_directory(os_path(root), error);
    // If "/a" and "/b" are both missing, the roots "/a", "/b", "/a" give "/a", "/b".
    if (!folder && std::find(missing.begin(), missing.end(), root) == missing.end()) {
      missing.push_back(root);
    }
  }
  return missing;
}

}  // namespace sorvi::scan
