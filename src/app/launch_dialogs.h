#pragma once
// The blocking boxes of start-up: the fatal box and the offer to reset the catalogue,
// and the reset itself. None of them fails: a box that cannot be shown, or a file that
// cannot be moved, is ignored.
//
// Safe to call from any thread that the Dialogs implementation allows.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/dialogs.h"

namespace sorvi::app {

inline constexpr std::size_t kFatalBodyLimit = 1800;
inline constexpr std::string_view kDatabaseResetTitle = "Sorvi — database error";

// The text as the fatal box shows it: whole up to 1800 bytes; else the longest
// beginning of at most 1800 bytes that ends on a character boundary, then "…".
std::string fatal_dialog_body(std::string_view text);

// The error box with the title and the (cut) text; returns once dismissed.
void show_fatal_dialog(Dialogs& dialogs, std::string_view title, std::string_view text);

// The reset question; true only when the user chose Yes.
bool confirm_database_reset(Dialogs& dialogs, std::string_view text);

// Moves the catalogue file and its "-wal" and "-shm" companions aside in their folder,
// each renamed to its name + ".reset-YYYYmmdd-HHMMSS" (local time; a counter is added
// when that name is taken), so a reset never destroys a catalogue. A missing file is
// skipped; a file that cannot be moved stops the reset there. Returns the new paths of
// the moved files.
std::vector<std::filesystem::path> set_aside_database_files(const std::filesystem::path& catalogue);

}  // namespace sorvi::app
