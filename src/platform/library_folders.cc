#include "platform/library_folders.h"

#include <string>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "core/db/library_roots.h"

namespace sorvi::platform {

LibraryFolders catalogue_library_folders(std::shared_ptr<db::CatalogReaders> readers) {
  return LibraryFolders([readers = std::move(readers)]() {
    std::vector<std::filesystem::path> folders;
    // A failed read admits no library folder this time; the next request reads again.
    Result<db::CatalogReaders::Lease> lease = readers->lease();
    if (!lease) return folders;
    for (std::string& root :
         db::list_library_roots(lease->db()).value_or(std::vector<std::string>())) {
      folders.push_back(text_path(root));
    }
    return folders;
  });
}

}  // namespace sorvi::platform
