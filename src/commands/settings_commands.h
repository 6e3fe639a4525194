#pragma once
// Settings, library profiles and the scene-label taxonomy.
//
// Handlers not built yet answer "not implemented: NAME" (see pending_command.h).

#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json_codec.h"
#include "commands/app_state.h"
#include "records/library_records.h"

namespace sorvi::commands {

// TODO: the catalogue's settings record replaces this stand-in when it lands; until
// then the settings commands read any object as `settings` and answer "not implemented".
struct SettingsStandIn {};

// The stored settings over their defaults.
Result<SettingsStandIn> get_settings(const AppState& state);

// Stores the whole settings record.
Status save_settings(const AppState& state, SettingsStandIn settings);

// The one built-in library profile. Never fails.
Result<std::vector<LibraryProfile>> list_library_profiles_cmd();

// The 23 label keys of the built-in scene taxonomy, in table order. Never fails.
Result<std::vector<std::string>> get_smart_label_taxonomy();

}  // namespace sorvi::commands

namespace sorvi {

template <>
struct JsonCodec<commands::SettingsStandIn> {
  static void write(JsonWriter& w, const commands::SettingsStandIn&) {
    w.begin_object();
    w.end_object();
  }
  static Status read(const Json& json, commands::SettingsStandIn&) {
    if (!json.is_object()) return fail(invalid_type_error(json, "struct AppSettings"));
    return {};
  }
};

}  // namespace sorvi
