/*
 * Writes the user's own edits into media_items. The label and protection setters run one plain
 * UPDATE and leave modified_at alone; the scene tag and capture kind edits stamp it too.
 * Single-item edits of tags and kind go through update_one_row, which makes a missing row an
 * error, while the bulk edit reports a count instead. Scene tags pass through normalising, then
 * JSON, then the update, and the row is read back.
 */
#include "core/db/media_edits.h"

#include <unordered_set>
#include <utility>

#include "base/json_writer.h"
#include "base/text.h"
#include "core/db_engine/id_lists.h"
#include "core/db/media_store.h"

namespace sorvi::db {

namespace {

constexpr std::string_view kMediaIdNotFound = "media id not found";

// Runs an UPDATE of one media row; no row changed is "media id not found".
template <class... Args>
Status update_one_row(CatalogDb& db, std::string_view sql, const Args&... args) {
  // One lock spans both calls, because changes() speaks of the connection's last statement and
  // another write in between would replace the count.
  auto connection = db.lock();
  if (Status updated = connection->execute(sql, args...); !updated) return updated;
  // SQLite counts each row the WHERE matched, even if its values stay the same, so zero means that
  // no row has the id.
  if (connection->changes() == 0) return fail(AppError(std::string(kMediaIdNotFound)));
  return {};
}

}  // namespace

Status update_curation_label(CatalogDb& db, std::int64_t media_item_id,
                             std::optional<std::string_view> label) {
  return db.lock()->execute("UPDATE media_items SET curation_label = ?1 WHERE id = ?2", label,
                            media_item_id);
}

Status update_protected(CatalogDb& db, std::int64_t media_item_id, bool is_protected) {
  return db.lock()->execute("UPDATE media_items SET is_protected = ?1 WHERE id = ?2",
                            is_protected, media_item_id);
}

std::vector<std::string> normalize_scene_labels(std::span<const std::string> labels) {
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (const std::string& label : labels) {
    // Only kept labels count towards the cap; blanks and repeats use up no place. [" Beach ",
    // "beach", "", "Sunset"] becomes ["beach", "sunset"].
    if (kept.size() == kMaxHandSetTags) break;
    const std::string_view trimmed = trim(label);
    if (trimmed.empty()) continue;
    std::string lowered = to_lower(trimmed);
    // insert() copies the text into the set, so moving it into the list afterwards is sound. The
    // first of several equal labels sets the order.
    if (seen.insert(lowered).second) kept.push_back(std::move(lowered));
  }
  return kept;
}

// Writes the labels as given, so callers normalise first. ["beach"] gives
// [{"label":"beach","score":0.95}], and no labels give [].
std::string hand_set_scene_tags_json(std::span<const std::string> labels) {
  std::string json;
  JsonWriter writer(json);
  writer.begin_array();
  for (const std::string& label : labels) {
    writer.begin_object();
    writer.key("label");
    writer.string(label);
    writer.key("score");
    writer.real(kHandSetTagScore);
    writer.end_object();
  }
  writer.end_array();
  return json;
}

Result<MediaItem> update_scene_tags(CatalogDb& db, std::int64_t media_item_id,
                                    std::span<const std::string> labels) {
  // When no label is left, the column gets an empty array, not NULL.
  const std::string json = hand_set_scene_tags_json(normalize_scene_labels(labels));
  Status updated = update_one_row(
      db, "UPDATE media_items SET scene_tags = ?1, modified_at = datetime('now') WHERE id = ?2",
      json, media_item_id);
  if (!updated) return fail(std::move(updated.error()));
  // update_one_row gave up its lock on returning, so the row can be deleted before this read;
  // hence the separate error for a missing row.
  Result<std::optional<MediaItem>> item = get_media_item_by_id(db, media_item_id);
  if (!item) return fail(std::move(item.error()));
  if (!*item) return fail(AppError("media row missing after update"));
  return std::move(**item);
}

Status update_capture_kind(CatalogDb& db, std::int64_t media_item_id, std::string_view kind) {
  return update_one_row(
      db,
      "UPDATE media_items SET capture_kind = ?1, capture_kind_by_hand = 1, "
      "modified_at = datetime('now') WHERE id = ?2",
      kind, media_item_id);
}

Result<std::int64_t> update_capture_kinds(CatalogDb& db,
                                          std::span<const std::int64_t> media_item_ids,
                                          std::string_view kind) {
  auto connection = db.lock();
  // The ids travel as one JSON parameter, so the length of the list does not run into SQLite's
  // limit on parameters. IN tests membership, so ids 7, 7 and 9 with no row 9 change one row and
  // return 1.
  Status updated = connection->execute(
      "UPDATE media_items SET capture_kind = ?1, capture_kind_by_hand = 1,\n"
      "modified_at = datetime('now') WHERE id IN (SELECT value FROM json_each(?2))",
      kind, json_id_array(media_item_ids));
  if (!updated) return fail(std::move(updated.error()));
  return connection->changes();
}

}  // namespace sorvi::db
