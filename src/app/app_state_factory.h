#pragma once
// Opening the application's state from its data directory, as start-up does; the
// command-line door does the same.

#include <filesystem>

#include "base/app_error.h"
#include "commands/app_state.h"

namespace sorvi::app {

// Creates the data directory and its "thumbs" folder (failures ignored: a catalogue that
// then cannot be opened says why), opens "sorvi.db" in it, creating and migrating it,
// brings its looks and faces to their compact forms (compact_forms.h), and wraps it in
// a new SharedDb. Fails with open_database's error.
Result<AppState> open_app_state(const std::filesystem::path& data_dir);

}  // namespace sorvi::app
