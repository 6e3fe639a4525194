#include "core/scan/gone_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/db/catalog_paths.h"
#include "core/db/media_removal.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;

// True when nothing is at `path` any more while its folder is still there.
bool confirmed_gone(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 || errno != ENOENT) return false;
  const std::string folder = fs::path(path).parent_path().native();
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Result<std::int64_t> remove_rows_of_gone_files(db::CatalogDb& db,
                                               std::span<const std::string> roots,
                                               std::span<const fs::path> listed,
                                               const DataFolder& data_folder,
                                               const fs::path& face_preview_dir) {
  std::unordered_set<std::string_view> in_place;
  for (const fs::path& file : listed) in_place.insert(file.native());
  std::unordered_set<std::int64_t> doomed;
  for (const std::string& root : roots) {
    // The walk takes nothing from these: nothing under them is known to be gone.
    if (root.empty() || root.find('\0') != std::string::npos || data_folder.holds(root)) continue;
    Result<std::vector<std::pair<std::int64_t, std::string>>> rows =
        db::media_paths_below(db, root);
    if (!rows) return fail(std::move(rows.error()));
    bool root_in_place = false;
    for (const auto& [id, path] : *rows) {
      if (in_place.contains(path)) {
        root_in_place = true;
        break;
      }
    }
    for (const auto& [id, path] : *rows) {
      if (in_place.contains(path)) continue;
      if (data_folder.holds(path) || (root_in_place && confirmed_gone(path))) doomed.insert(id);
    }
  }
  const std::vector<std::int64_t> ids(doomed.begin(), doomed.end());
  return db::delete_media_items(db, ids, face_preview_dir);
}

}  // namespace sorvi::scan
