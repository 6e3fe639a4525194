#pragma once
// User tags, curation, protection, capture kinds, scene tags and XMP sidecars.
//
// Handlers not built yet answer "not implemented: NAME" (see pending_command.h).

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

// Adds the tag unless the item has it already; its row id.
Result<std::int64_t> add_sorvi_user_tag_cmd(const AppState& state, std::int64_t media_id,
                                            std::string tag_value);

// Removes a user tag row.
Status remove_sorvi_user_tag_cmd(const AppState& state, std::int64_t row_id);

// User tag values starting with the prefix.
Result<std::vector<std::string>> list_sorvi_user_tag_suggestions_cmd(
    const AppState& state, std::string prefix, std::optional<std::int64_t> limit);

// Writes the keywords to the XMP file beside file_path.
Status write_xmp_sidecar(const AppState& state, std::string file_path,
                         std::vector<std::string> keywords);

// The same beside the item's file.
Status write_xmp_sidecar_for_media(const AppState& state, std::int64_t media_id,
                                   std::vector<std::string> keywords);

// Sets or clears the item's curation label.
Status set_curation_label_cmd(const AppState& state, std::int64_t media_id,
                              std::optional<std::string> label);

// Marks the item protected or not.
Status set_protected_cmd(const AppState& state, std::int64_t media_id, bool is_protected);

// Sets the item's capture kind; the updated item.
Result<MediaItem> set_media_capture_kind_cmd(const AppState& state, std::int64_t media_id,
                                             std::string kind);

// Replaces the item's scene tags; the updated item.
Result<MediaItem> set_media_scene_tags_cmd(const AppState& state, std::int64_t media_id,
                                           std::vector<std::string> labels);

}  // namespace sorvi::commands
