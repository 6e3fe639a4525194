#include "core/scan/library_walker.h"

#include "core/scan/folder_listing.h"
#include "core/scan/media_kind.h"

namespace sorvi::scan {
namespace {

void walk(const std::string& folder, bool is_root, std::vector<std::filesystem::path>& files) {
  for (const FolderEntry& entry : list_folder(folder, is_root)) {
    if (entry.type == EntryType::kFolder) {
      walk(join_path(folder, entry.name), false, files);
    } else if (entry.type == EntryType::kFile && media_kind_for_path(entry.name)) {
      files.emplace_back(join_path(folder, entry.name));
    }
  }
}

}  // namespace

std::vector<std::filesystem::path> list_media_files(std::span<const std::string> roots) {
  std::vector<std::filesystem::path> files;
  for (const std::string& root : roots) {
    // A root holding a NUL would be walked as the folder named by its text up to the NUL.
    if (!root.empty() && root.find('\0') == std::string::npos) walk(root, true, files);
  }
  return files;
}

}  // namespace sorvi::scan
