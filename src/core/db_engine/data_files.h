#pragma once
// Files of the data folder that rows name: a media row records its thumbnail relative
// to the data folder ("thumbs/<name>"), as a face row records its preview
// (face_previews.h), so that a data folder copied, moved or restored elsewhere keeps
// its pictures. The catalogue file lies in the data folder, so each connection knows
// that folder and does the conversion in SQL at the two ends:
//
//   data_file(stored)        the whole path of a recorded one: "thumbs/..." is taken
//                            from the connection's data folder; anything else (a whole
//                            path rows written before hold) is read as it stands; NULL
//                            stays NULL
//   stored_data_file(path)   what a row records for a whole path: "thumbs/..." when it
//                            lies in the data folder's thumbnails folder, else as given;
//                            NULL stays NULL
//
// Every statement that reads thumbnail_path for use selects data_file(thumbnail_path),
// and every one that writes it binds stored_data_file(?n), so the rest of the program
// only ever sees whole paths.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// The thumbnails folder's name inside the data folder.
inline constexpr std::string_view kThumbsFolderInData = "thumbs";

// "thumbs/<name>" for a whole path whose file lies directly in a folder named "thumbs"
// (where indexing writes every thumbnail, wherever the data folder was), else none.
std::optional<std::string> thumbnail_in_data_folder(std::string_view whole);

// Registers data_file and stored_data_file on the connection, over the folder that
// holds its catalogue file (none for a catalogue in memory: both then give their
// argument back).
Status register_data_file_functions(Connection& connection);

}  // namespace sorvi::db
