/*
 * Looks for NUL characters in path texts, the list check relying on the single one.
 */
#include "commands/path_argument.h"

#include "base/text.h"

namespace sorvi::commands {

Status check_path_argument(std::string_view path) {
  // Searches the view's whole length, so a trailing NUL counts too.
  if (path.find('\0') == std::string_view::npos) return {};
  return fail("path contains a NUL character: {}", debug_quote(path));
}

Status check_path_arguments(std::span<const std::string> paths) {
  for (const std::string& path : paths) {
    if (Status checked = check_path_argument(path); !checked) return checked;
  }
  // An empty list passes as well.
  return {};
}

}  // namespace sorvi::commands
