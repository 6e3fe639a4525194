#include "commands/tag_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::vector<std::pair<std::int64_t, std::string>>> list_sorvi_user_tags_cmd(
    const AppState& state, std::int64_t) {
  return not_implemented_on_catalog(state, "list_sorvi_user_tags_cmd");
}

Result<std::int64_t> add_sorvi_user_tag_cmd(const AppState& state, std::int64_t, std::string) {
  return not_implemented_on_catalog(state, "add_sorvi_user_tag_cmd");
}

Status remove_sorvi_user_tag_cmd(const AppState& state, std::int64_t) {
  return not_implemented_on_catalog(state, "remove_sorvi_user_tag_cmd");
}

Result<std::vector<std::string>> list_sorvi_user_tag_suggestions_cmd(const AppState& state,
                                                                     std::string,
                                                                     std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "list_sorvi_user_tag_suggestions_cmd");
}

Status write_xmp_sidecar(const AppState&, std::string, std::vector<std::string>) {
  return not_implemented("write_xmp_sidecar");
}

Status write_xmp_sidecar_for_media(const AppState& state, std::int64_t, std::vector<std::string>) {
  return not_implemented_on_catalog(state, "write_xmp_sidecar_for_media");
}

Status set_curation_label_cmd(const AppState& state, std::int64_t, std::optional<std::string>) {
  return not_implemented_on_catalog(state, "set_curation_label_cmd");
}

Status set_protected_cmd(const AppState& state, std::int64_t, bool) {
  return not_implemented_on_catalog(state, "set_protected_cmd");
}

Result<MediaItem> set_media_capture_kind_cmd(const AppState& state, std::int64_t, std::string) {
  return not_implemented_on_catalog(state, "set_media_capture_kind_cmd");
}

Result<MediaItem> set_media_scene_tags_cmd(const AppState& state, std::int64_t,
                                           std::vector<std::string>) {
  return not_implemented_on_catalog(state, "set_media_scene_tags_cmd");
}

}  // namespace sorvi::commands
