#include "platform/library_folders.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/db/catalog_db.h"
#include "core/db/library_roots.h"

namespace sorvi::platform {

Result<LibraryFolders> catalogue_library_folders(const std::filesystem::path& catalogue_file) {
  Result<db::CatalogDb> opened = db::open_database(catalogue_file);
  if (!opened) return fail(std::move(opened.error()));
  auto catalogue = std::make_shared<db::CatalogDb>(std::move(*opened));
  return LibraryFolders([catalogue]() {
    std::vector<std::filesystem::path> folders;
    // A failed read admits no library folder this time; the next request reads again.
    for (std::string& root :
         db::list_library_roots(*catalogue).value_or(std::vector<std::string>())) {
      folders.emplace_back(std::move(root));
    }
    return folders;
  });
}

}  // namespace sorvi::platform
