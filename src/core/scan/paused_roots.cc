/*
 * Compares paths as plain text, so links and ".." are not resolved.
 */
#include "core/scan/paused_roots.h"

#include "base/text.h"

namespace sorvi::scan {

bool folder_covers(std::string_view folder, std::string_view path) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
  // The root keeps its slash, so for "/photos" the separator test below would look at "p" and
  // fail.
  if (folder == "/") return path.starts_with('/');
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool is_under_paused_root(std::span<const std::string> paused, std::string_view path) {
  for (const std::string& entry : paused) {
    const std::string_view folder = trim(entry);
    if (!folder.empty() && folder_covers(folder, path)) return true;
  }
  return false;
}

}  // namespace sorvi::scan
