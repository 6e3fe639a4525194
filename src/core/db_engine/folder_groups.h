#pragma once
// The folder group of a media file, as the library's folders view shows it. A file
// below a library folder is grouped under that folder's name and the first segment
// below it ("Photos / 2020"); a file lying directly in the folder forms a group of its
// own, named after the file. A file outside every library folder is grouped under the
// name of the folder it lies in, and a path of a single segment under "Library".
// Paths are compared as the file system spells them (letter case counts; a backslash
// is a character of a name); the first library folder (in the order given) that holds
// the file wins.
//
// Every catalogue connection also knows the rule as the SQL function
// sorvi_folder_group(path, roots), roots being a JSON array of the library folders in
// order (folder_roots_json); a NULL path gives NULL and roots that are no such array
// fail the statement. Pure functions, safe from any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

inline constexpr std::string_view kFolderGroupFunction = "sorvi_folder_group";

// The library folders as the rule compares them: trailing slashes removed, folders left
// empty by that dropped.
std::vector<std::string> folder_prefixes(std::span<const std::string> roots);

// The group label of the file at `path` among library folders made by folder_prefixes.
std::string folder_group_label(std::string_view path, std::span<const std::string> prefixes);

// What the label is made of, without making it: the library folder the path lies below
// (its place among the prefixes) and the first segment below it, or, outside every
// library folder, the name of the folder it lies in (empty for a single segment). Equal
// parts give equal labels. The segment is a view into `path`.
struct FolderGroupPart {
  std::optional<std::size_t> root;
  std::string_view segment;
  friend bool operator==(const FolderGroupPart&, const FolderGroupPart&) = default;
};
FolderGroupPart folder_group_part(std::string_view path, std::span<const std::string> prefixes);
std::string folder_group_label(const FolderGroupPart& part, std::span<const std::string> prefixes);

// A text that every path of the group with this label contains as it is written (the
// segment the label names), or none when the label names no segment of its paths (the
// "Library" of single-segment paths).
std::optional<std::string> folder_label_part(std::string_view label);

// Ranges of paths that hold every path of the group with this label, among library
// folders made by folder_prefixes: for each library folder of the label's name, the
// paths below its segment ([from, to), in SQLite's byte order), the segment's own path
// (a file lying directly in the folder), and the paths below the folder that begin with
// an empty segment, which the rule passes over. They may hold paths of other groups
// (a folder inside another library folder); none for a label that names no library
// folder, whose paths (files outside every library folder) are found only by testing
// each one.
struct FolderPathRanges {
  std::vector<std::pair<std::string, std::string>> ranges;
  std::vector<std::string> paths;
};
FolderPathRanges folder_path_ranges(std::string_view label, std::span<const std::string> prefixes);

// The roots argument of the SQL function, and the library folders read back from it as
// folder_prefixes makes them (none for a text that is no such argument).
std::string folder_roots_json(std::span<const std::string> roots);
std::vector<std::string> folder_prefixes_of_json(std::string_view roots_json);

// Makes sorvi_folder_group known to the connection; the database's error when it
// cannot be.
Status register_folder_group_function(Connection& connection);

}  // namespace sorvi::db
