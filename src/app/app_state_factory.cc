#include "app/app_state_factory.h"

#include <system_error>

#include "core/db/open_database.h"

namespace sorvi::app {

Result<AppState> open_app_state(const std::filesystem::path& data_dir) {
  std::error_code ignored;
  std::filesystem::create_directories(data_dir, ignored);
  const std::filesystem::path thumbs_dir = data_dir / "thumbs";
  std::filesystem::create_directories(thumbs_dir, ignored);

  const std::filesystem::path file = data_dir / "sorvi.db";
  Result<db::CatalogDb> catalog = db::open_database(file);
  if (!catalog) return std::unexpected(std::move(catalog.error()));
  return AppState{
      .thumbs_dir = thumbs_dir,
      .data_dir = data_dir,
      .db = db::make_shared_db(std::move(*catalog)),
      .readers =
          std::make_shared<db::CatalogReaders>(file, kCatalogueReaders, kShortReadConnections),
  };
}

}  // namespace sorvi::app
