#pragma once
// Hand edits of media items: the curation label, the protection, the scene tags and the
// capture kind of one item, and the capture kind of many at once.
//
// Each function takes the CatalogDb's lock for its statement and returns the
// database's error as an AppError.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/media_item.h"

namespace sorvi::db {

// The score every hand-set scene tag carries, high enough for the smart-label filter.
inline constexpr double kHandSetTagScore = 0.95;
inline constexpr std::size_t kMaxHandSetTags = 24;

// Sets or (none) clears the label; an id with no row is no error.
Status update_curation_label(CatalogDb& db, std::int64_t media_item_id,
                             std::optional<std::string_view> label);

// Sets the protected flag; an id with no row is no error.
Status update_protected(CatalogDb& db, std::int64_t media_item_id, bool is_protected);

// The labels as they are kept: each trimmed and lower-cased (full Unicode), blanks and
// repeats dropped, at most kMaxHandSetTags. Labels found by the analysis are lower case,
// and the scene filter compares labels exactly: "Beach" typed by hand is "beach".
std::vector<std::string> normalize_scene_labels(std::span<const std::string> labels);

// The compact JSON array stored in scene_tags: {"label": label, "score": 0.95} per label.
std::string hand_set_scene_tags_json(std::span<const std::string> labels);

// Replaces the item's scene tags with the normalised labels and stamps modified_at with
// the database's current time (so a rescan does not take the row for unchanged), then
// reads the item back. Fails with "media id not found" when no row has the id, or
// "media row missing after update" when it vanished before the read.
Result<MediaItem> update_scene_tags(CatalogDb& db, std::int64_t media_item_id,
                                    std::span<const std::string> labels);

// Sets the capture kind as given, as the user's choice, which no later indexing or
// analysis of the file replaces (media_store.h), and stamps modified_at as above. Fails
// with "media id not found" when no row has the id.
Status update_capture_kind(CatalogDb& db, std::int64_t media_item_id, std::string_view kind);

// The same for every listed item in one statement: all of them or, on a failure, none.
// Ids repeated or without a row are passed over. Returns how many rows changed.
Result<std::int64_t> update_capture_kinds(CatalogDb& db,
                                          std::span<const std::int64_t> media_item_ids,
                                          std::string_view kind);

}  // namespace sorvi::db
