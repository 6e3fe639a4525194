/*
 * Decides whether a path may be acted beside, cheapest test first: its form, then a catalogue row,
 * then the newest export manifests. A failed read returns its own error, so it is never reported
 * as an uncatalogued file.
 */
#include "commands/library_file.h"

#include <filesystem>
#include <optional>

#include "base/text.h"
#include "commands/path_argument.h"
#include "core/db/manifest_store.h"
#include "core/db/media_store.h"
#include "core/organise/plan_records.h"

namespace sorvi::commands {

Status check_file_path_form(std::string_view path) {
  if (Status clean = check_path_argument(path); !clean) return clean;
  const std::filesystem::path file(path);
  if (!file.is_absolute()) return fail("not an absolute path: {}", debug_quote(path));
  // "/a/b/" has no file name and "/a/../b.jpg" normalises to "/b.jpg", so both are refused.
  if (!file.has_filename() || file.lexically_normal() != file) {
    return fail("not a normalised path: {}", debug_quote(path));
  }
  return {};
}

Status check_library_file(db::CatalogDb& db, std::string_view path) {
  if (Status form = check_file_path_form(path); !form) return form;
  Result<std::optional<MediaItem>> item = db::get_media_item_by_path(db, path);
  if (!item) return fail(std::move(item.error()));
  if (*item) return {};
  // Reached only when the catalogue has no row for the path.
  Result<bool> copied = db::recent_manifests_contain(
      db, organise::manifest_copy_target_text(path), kRecentManifests);
  if (!copied) return fail(std::move(copied.error()));
  if (*copied) return {};
  return fail("not a catalogued file: {}", path);
}

}  // namespace sorvi::commands
