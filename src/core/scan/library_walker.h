#pragma once
// The walk of the library scan: every media file under the given roots.
//
// Each root that is an existing folder (links followed) is walked recursively with no
// depth limit, depth first: entries come in the order the file system lists them, and
// a sub-folder is entered where it is met. Links inside the tree are never followed,
// so link loops cannot occur. A file is listed when its own type is a regular file
// (symbolic links to files are not) and media_kind_for_path gives it a kind. Roots
// that are missing, not folders or hold a NUL character, and every entry that cannot
// be read (an unreadable folder, an entry that vanished), are passed over silently.
//
// The application's data folder (data_folder.h) is passed over wherever it is met, and
// a root that is it or lies inside it gives nothing.
//
// The list keeps walk order across roots in the order given; a file reachable from two
// roots is listed twice. Safe from any thread.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/scan/data_folder.h"

namespace sorvi::scan {

// Paths are the root's text as given joined with the names below it.
std::vector<std::filesystem::path> list_media_files(std::span<const std::string> roots,
                                                    const DataFolder& data_folder = {});

// The roots the walk passes over for being no existing folder (missing, not a folder,
// empty, or holding a NUL), each once, in the order given.
std::vector<std::string> missing_roots(std::span<const std::string> roots);

}  // namespace sorvi::scan
