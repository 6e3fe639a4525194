#include "commands/settings_commands.h"

#include "commands/catalog_access.h"

namespace sorvi::commands {

namespace {

// The keys of the scene taxonomy whose prompts the image-text worker scores.
constexpr std::string_view kSceneLabelKeys[] = {
    "wedding",       "birthday",     "concert",       "graduation",  "funeral",
    "beach",         "pool_resort",  "hiking",        "skiing",      "camping",
    "city_break",    "transit_car",  "transit_train", "on_water",    "flight",
    "dining",        "nightlife",    "sports_fitness", "home_cozy",  "pets_animals",
    "screenshot_ui", "document_scan", "technical_reference",
};

}  // namespace

Result<db::AppSettings> get_settings(const AppState& state) {
  return with_catalog(state, [](db::CatalogDb& db) -> Result<db::AppSettings> {
    return db::load_settings(db);
  });
}

Status save_settings(const AppState& state, db::AppSettings settings) {
  return with_catalog(state, [&](db::CatalogDb& db) { return db::store_settings(db, settings); });
}

Result<std::vector<LibraryProfile>> list_library_profiles_cmd() {
  return std::vector<LibraryProfile>{{.id = 1, .name = "Main library", .slug = "main"}};
}

Result<std::vector<std::string>> get_smart_label_taxonomy() {
  return std::vector<std::string>(std::begin(kSceneLabelKeys), std::end(kSceneLabelKeys));
}

}  // namespace sorvi::commands
