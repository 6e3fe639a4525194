#pragma once
// User tags, curation, protection, capture kinds, scene tags and XMP sidecars.
//
// Every handler that reads or writes the catalogue holds its lock for that work and
// answers the catalogue's error text. The sidecar writers hold it only to find the
// media file, never while they read or write the sidecar.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "records/media_item.h"

namespace sorvi::commands {

// The item's user tags as (row id, value) pairs.
Result<std::vector<std::pair<std::int64_t, std::string>>> list_sorvi_user_tags_cmd(
    const AppState& state, std::int64_t media_id);

// Adds the trimmed tag unless the item has it already (ASCII case ignored); the row id
// of the new or existing tag. A blank tag fails with "Tag cannot be empty".
Result<std::int64_t> add_sorvi_user_tag_cmd(const AppState& state, std::int64_t media_id,
                                            std::string tag_value);

// Adds the trimmed tag to every listed item that exists and lacks it (ASCII case
// ignored), all or none; how many items got it. Ids without a row (an item archived or
// removed while it was selected) are passed over. A blank tag fails with "Tag cannot be
// empty".
Result<std::int64_t> add_sorvi_user_tag_batch_cmd(const AppState& state,
                                                  std::vector<std::int64_t> media_ids,
                                                  std::string tag_value);

// Removes a user tag row.
Status remove_sorvi_user_tag_cmd(const AppState& state, std::int64_t row_id);

// User tag values starting with the prefix, newest first; at most `limit` (absent:
// 24; held to 1..200).
Result<std::vector<std::string>> list_sorvi_user_tag_suggestions_cmd(
    const AppState& state, std::string prefix, std::optional<std::int64_t> limit);

// Writes the keywords into the XMP sidecar of the library's file at `file_path`
// (xmp_sidecar.h; library_file.h for the files accepted and the refusals).
Status write_xmp_sidecar(const AppState& state, std::string file_path,
                         std::vector<std::string> keywords);

// The same beside the item's file; "Media not found" for an unknown id.
Status write_xmp_sidecar_for_media(const AppState& state, std::int64_t media_id,
                                   std::vector<std::string> keywords);

// Sets or clears the item's curation label.
Status set_curation_label_cmd(const AppState& state, std::int64_t media_id,
                              std::optional<std::string> label);

// Marks the item protected or not.
Status set_protected_cmd(const AppState& state, std::int64_t media_id, bool is_protected);

// Sets the item's capture kind, exactly "camera", "screenshot", "document",
// "reference" or "unknown" (else "Invalid capture kind: {kind}"); the updated item.
Result<MediaItem> set_media_capture_kind_cmd(const AppState& state, std::int64_t media_id,
                                             std::string kind);

// Sets the capture kind of every listed item that exists, all or none; how many items
// changed. The kinds and the refusal are those of set_media_capture_kind_cmd.
Result<std::int64_t> set_media_capture_kind_batch_cmd(const AppState& state,
                                                      std::vector<std::int64_t> media_ids,
                                                      std::string kind);

// Replaces the item's scene tags with the labels set by hand (media_edits.h); the
// updated item.
Result<MediaItem> set_media_scene_tags_cmd(const AppState& state, std::int64_t media_id,
                                           std::vector<std::string> labels);

}  // namespace sorvi::commands
