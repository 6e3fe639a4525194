#pragma once
// Settings, library profiles and the scene-label taxonomy.

#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "core/db/settings.h"
#include "records/library_records.h"

namespace sorvi::commands {

// The stored settings over their defaults, with the load-time clamps applied.
Result<db::AppSettings> get_settings(const AppState& state);

// Stores the whole settings record as it is, field by field; clamping waits for the
// next load. A failed write is returned, and the fields written before it stay written.
Status save_settings(const AppState& state, db::AppSettings settings);

// The one built-in library profile. Never fails.
Result<std::vector<LibraryProfile>> list_library_profiles_cmd();

// The 23 label keys of the built-in scene taxonomy, in table order. Never fails.
Result<std::vector<std::string>> get_smart_label_taxonomy();

}  // namespace sorvi::commands
