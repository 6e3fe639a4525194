/*
 * Finds the catalogue row for a path given to a command, checking the path's form first so that a
 * malformed one is refused without a look-up.
 */
#include "commands/catalogued_media.h"

#include <filesystem>
#include <optional>

#include "base/text.h"
#include "commands/path_argument.h"
#include "core/db/media_store.h"

namespace sorvi::commands {

Status check_media_path_form(std::string_view path) {
  if (Status clean = check_path_argument(path); !clean) return clean;
  const std::filesystem::path file(path);
  if (!file.is_absolute()) return fail("not an absolute path: {}", debug_quote(path));
  // "/a/b/" is already in normal form, so only its missing file name refuses it.
  if (!file.has_filename() || file.lexically_normal() != file) {
    return fail("not a normalised path: {}", debug_quote(path));
  }
  return {};
}

Result<MediaItem> catalogued_media_at(db::CatalogDb& db, std::string_view path) {
  if (Status form = check_media_path_form(path); !form) return fail(std::move(form.error()));
  Result<std::optional<MediaItem>> item = db::get_media_item_by_path(db, path);
  if (!item) return fail(std::move(item.error()));
  // The look-up itself worked but found no row; a failed look-up was passed on above.
  if (!*item) return fail("not a catalogued file: {}", path);
  return std::move(**item);
}

}  // namespace sorvi::commands
