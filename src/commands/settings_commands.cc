/*
 * Answers the settings and library-profile commands: settings are read and stored through the
 * catalogue, while the profile and the label keys are built from constants and need neither the
 * state nor its lock.
 */
#include "commands/settings_commands.h"

#include "commands/catalog_access.h"
#include "core/ai/clip_taxonomy.h"

namespace sorvi::commands {

Result<db::AppSettings> get_settings(const AppState& state) {
  return with_catalog_reading(state, [](db::CatalogDb& db) -> Result<db::AppSettings> {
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
  std::vector<std::string> keys;
  // Each slug is copied into a string of its own, so the answer does not depend on the table.
  for (const ai::SceneLabelPrompt& label : ai::kSmartLabelTaxonomy) keys.emplace_back(label.slug);
  return keys;
}

}  // namespace sorvi::commands
