#pragma once
// The check every command runs on an argument that names a file or folder, before the
// path reaches the catalogue or the file system.
//
// A text holding a NUL character is refused: the operating system reads a path only up
// to its first NUL, so "/lib\0/evil" would act on "/lib" while the catalogue recorded
// the whole text. The refusal reads
//   path contains a NUL character: "/lib\0/evil"
// (the path in its quoted form, the NUL shown as \0). Other texts pass unchanged; what
// a path may name is each command's own affair.
//
// Pure functions; safe from any thread.

#include <span>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace sorvi::commands {

// Fails with the refusal above when `path` holds a NUL character.
Status check_path_argument(std::string_view path);

// The same for every path of a list: the first one holding a NUL is refused, and the
// command then does nothing with any of them.
Status check_path_arguments(std::span<const std::string> paths);

}  // namespace sorvi::commands
