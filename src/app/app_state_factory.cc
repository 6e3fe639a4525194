#include "app/app_state_factory.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "core/db/catalog_db.h"

namespace sorvi::app {

namespace {

constexpr std::string_view kAppIdentifier = "com.sorvi.app";

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

Result<std::filesystem::path> resolve_data_dir(const std::optional<std::filesystem::path>& chosen) {
  if (chosen) return *chosen;
  if (auto dir = environment_path("SORVI_DATA_DIR")) return *dir;
  if (auto data_home = environment_path("XDG_DATA_HOME")) return *data_home / kAppIdentifier;
  if (auto home = environment_path("HOME")) return *home / ".local" / "share" / kAppIdentifier;
  return fail(
      "no application data directory: neither SORVI_DATA_DIR, XDG_DATA_HOME nor HOME is set");
}

Result<AppState> open_app_state(const std::filesystem::path& data_dir) {
  std::error_code ignored;
  std::filesystem::create_directories(data_dir, ignored);
  const std::filesystem::path thumbs_dir = data_dir / "thumbs";
  std::filesystem::create_directories(thumbs_dir, ignored);

  Result<db::CatalogDb> catalog = db::open_database(data_dir / "sorvi.db");
  if (!catalog) return std::unexpected(std::move(catalog.error()));
  return AppState{
      .thumbs_dir = thumbs_dir,
      .data_dir = data_dir,
      .db = db::make_shared_db(std::move(*catalog)),
  };
}

}  // namespace sorvi::app
