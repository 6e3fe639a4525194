/*
 * Carries out the commands that tag, label and classify media items. What can be judged from the
 * arguments alone, such as a blank tag or an unknown capture kind, is refused before the catalogue
 * is asked for. The tag listings then go through with_catalog_reading, and the changes through
 * with_catalog. The sidecar commands work in two steps: they settle the media file under the
 * catalogue lock, then write beside it once the lock is released.
 */
#include "commands/tag_commands.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/text.h"
#include "commands/catalog_access.h"
#include "commands/library_file.h"
#include "core/db/media_edits.h"
#include "core/db/media_store.h"
#include "core/db/user_tags.h"
#include "core/media/xmp_sidecar.h"

namespace sorvi::commands {

namespace {

// Used without the clamp when no limit is given, so it must itself lie in 1..kMaxTagSuggestions.
constexpr std::int64_t kDefaultTagSuggestions = 24;
constexpr std::int64_t kMaxTagSuggestions = 200;
// The single and the batch command both check against this table, so a kind added here is accepted
// by both.
constexpr std::array<std::string_view, 5> kCaptureKinds = {"camera", "screenshot", "document",
                                                           "reference", "unknown"};

}  // namespace

Result<std::vector<std::pair<std::int64_t, std::string>>> list_sorvi_user_tags_cmd(
    const AppState& state, std::int64_t media_id) {
  return with_catalog_reading(state,
                      [&](db::CatalogDb& db) { return db::list_sorvi_user_tags(db, media_id); });
}

Result<std::int64_t> add_sorvi_user_tag_cmd(const AppState& state, std::int64_t media_id,
                                            std::string tag_value) {
  // The view points into tag_value, which must therefore stay unchanged until the catalogue work
  // is done.
  const std::string_view value = trim(tag_value);
  if (value.empty()) return fail("Tag cannot be empty");
  return with_catalog(state,
                      [&](db::CatalogDb& db) { return db::add_sorvi_user_tag(db, media_id, value); });
}

Result<std::int64_t> add_sorvi_user_tag_batch_cmd(const AppState& state,
                                                  std::vector<std::int64_t> media_ids,
                                                  std::string tag_value) {
  const std::string_view value = trim(tag_value);
  // Comes before the list is looked at, so a blank tag fails even when media_ids is empty.
  if (value.empty()) return fail("Tag cannot be empty");
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::add_sorvi_user_tag_to_items(db, media_ids, value);
  });
}

// row_id is the first half of a pair from list_sorvi_user_tags_cmd, or the answer of
// add_sorvi_user_tag_cmd, not a media id.
Status remove_sorvi_user_tag_cmd(const AppState& state, std::int64_t row_id) {
  return with_catalog(state,
                      [&](db::CatalogDb& db) { return db::remove_sorvi_user_tag(db, row_id); });
}

Result<std::vector<std::string>> list_sorvi_user_tag_suggestions_cmd(
    const AppState& state, std::string prefix, std::optional<std::int64_t> limit) {
  // A limit of 0 or -5 becomes 1, and 500 becomes 200.
  const std::int64_t count = limit ? std::clamp<std::int64_t>(*limit, 1, kMaxTagSuggestions)
                                   : kDefaultTagSuggestions;
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_sorvi_user_tag_suggestions(db, prefix, count);
  });
}

Status write_xmp_sidecar(const AppState& state, std::string file_path,
                         std::vector<std::string> keywords) {
  // The form is judged from the path alone, so a path refused here never waits for the lock.
  if (Status form = check_file_path_form(file_path); !form) return form;
  Status known =
      with_catalog(state, [&](db::CatalogDb& db) { return check_library_file(db, file_path); });
  if (!known) return known;
  // The catalogue lock is released: the file work may wait on a slow disk.
  return media::write_xmp_sidecar(file_path, keywords);
}

Status write_xmp_sidecar_for_media(const AppState& state, std::int64_t media_id,
                                   std::vector<std::string> keywords) {
  // The item is moved out by value, so its path is still there after the lock is released. A
  // failed read keeps its own error text; only a read that finds no row becomes "Media not found".
  Result<MediaItem> item = with_catalog(state, [&](db::CatalogDb& db) -> Result<MediaItem> {
    Result<std::optional<MediaItem>> found = db::get_media_item_by_id(db, media_id);
    if (!found) return fail(std::move(found.error()));
    if (!*found) return fail("Media not found");
    return std::move(**found);
  });
  if (!item) return fail(std::move(item.error()));
  return media::write_xmp_sidecar(item->file_path, keywords);
}

Status set_curation_label_cmd(const AppState& state, std::int64_t media_id,
                              std::optional<std::string> label) {
  return with_catalog(state, [&](db::CatalogDb& db) {
    // An absent label is passed on as absent, not as empty text, so setting and clearing share
    // this call.
    return db::update_curation_label(db, media_id, label);
  });
}

Status set_protected_cmd(const AppState& state, std::int64_t media_id, bool is_protected) {
  return with_catalog(
      state, [&](db::CatalogDb& db) { return db::update_protected(db, media_id, is_protected); });
}

Result<MediaItem> set_media_capture_kind_cmd(const AppState& state, std::int64_t media_id,
                                             std::string kind) {
  // The match is exact, with no trimming or change of case: "Camera" and " camera" are both
  // refused.
  if (std::ranges::find(kCaptureKinds, kind) == kCaptureKinds.end()) {
    return fail("Invalid capture kind: {}", kind);
  }
  return with_catalog(state, [&](db::CatalogDb& db) -> Result<MediaItem> {
    // The update and the read that follows share one turn at the catalogue, so the answer shows
    // the item as this update left it.
    if (Status updated = db::update_capture_kind(db, media_id, kind); !updated) {
      return fail(std::move(updated.error()));
    }
    Result<std::optional<MediaItem>> item = db::get_media_item_by_id(db, media_id);
    if (!item) return fail(std::move(item.error()));
    if (!*item) return fail("Media id {} not found", media_id);
    return std::move(**item);
  });
}

Result<std::int64_t> set_media_capture_kind_batch_cmd(const AppState& state,
                                                      std::vector<std::int64_t> media_ids,
                                                      std::string kind) {
  // Checked once for the whole batch, so an unknown kind changes no item.
  if (std::ranges::find(kCaptureKinds, kind) == kCaptureKinds.end()) {
    return fail("Invalid capture kind: {}", kind);
  }
  return with_catalog(
      state, [&](db::CatalogDb& db) { return db::update_capture_kinds(db, media_ids, kind); });
}

Result<MediaItem> set_media_scene_tags_cmd(const AppState& state, std::int64_t media_id,
                                           std::vector<std::string> labels) {
  // The update itself gives back the changed item, so no second read is needed here, unlike in
  // set_media_capture_kind_cmd.
  return with_catalog(
      state, [&](db::CatalogDb& db) { return db::update_scene_tags(db, media_id, labels); });
}

}  // namespace sorvi::commands
