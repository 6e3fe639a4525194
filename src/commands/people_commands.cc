#include "commands/people_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::vector<FaceRecord>> face_list_for_media(const AppState& state, std::int64_t) {
  return not_implemented_on_catalog(state, "face_list_for_media");
}

Result<std::vector<FaceRecord>> face_list_for_person(const AppState& state, std::int64_t,
                                                     std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "face_list_for_person");
}

Result<std::vector<FaceRecord>> face_list_by_ids(const AppState& state, std::vector<std::int64_t>) {
  return not_implemented_on_catalog(state, "face_list_by_ids");
}

Status face_set_assignment(const AppState& state, std::int64_t, std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "face_set_assignment");
}

Status face_clear_assignment(const AppState& state, std::int64_t) {
  return not_implemented_on_catalog(state, "face_clear_assignment");
}

Status face_delete_face_instances(const AppState& state, std::vector<std::int64_t>) {
  return not_implemented_on_catalog(state, "face_delete_face_instances");
}

Status face_delete_unnamed_cluster(const AppState& state, std::vector<std::int64_t>) {
  return not_implemented_on_catalog(state, "face_delete_unnamed_cluster");
}

Result<std::int64_t> face_assign_name(const AppState& state, std::int64_t, std::string) {
  return not_implemented_on_catalog(state, "face_assign_name");
}

Result<std::int64_t> face_assign_name_bulk(const AppState& state, std::vector<std::int64_t>,
                                           std::string) {
  return not_implemented_on_catalog(state, "face_assign_name_bulk");
}

Result<std::int64_t> face_reassign_person_display_name(const AppState& state, std::int64_t,
                                                       std::string) {
  return not_implemented_on_catalog(state, "face_reassign_person_display_name");
}

Result<std::vector<TrombinoscopeRow>> face_list_trombinoscope(const AppState& state,
                                                              std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "face_list_trombinoscope");
}

Result<std::uint64_t> face_match_unassigned(const AppState& state, std::int64_t) {
  return not_implemented_on_catalog(state, "face_match_unassigned");
}

Result<std::vector<PersonSummary>> face_list_people(const AppState& state) {
  return not_implemented_on_catalog(state, "face_list_people");
}

Status face_merge_people(const AppState& state, std::int64_t, std::int64_t) {
  return not_implemented_on_catalog(state, "face_merge_people");
}

Status face_delete_person(const AppState& state, std::int64_t) {
  return not_implemented_on_catalog(state, "face_delete_person");
}

Status face_set_person_social_category(const AppState& state, std::int64_t,
                                       std::optional<std::string>) {
  return not_implemented_on_catalog(state, "face_set_person_social_category");
}

Status face_set_person_cover(const AppState& state, std::int64_t, std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "face_set_person_cover");
}

Result<std::int64_t> media_assign_person_by_name(const AppState& state, std::int64_t, std::string) {
  return not_implemented_on_catalog(state, "media_assign_person_by_name");
}

Status media_remove_person_link(const AppState& state, std::int64_t, std::int64_t) {
  return not_implemented_on_catalog(state, "media_remove_person_link");
}

Result<std::vector<ManualPersonLink>> media_list_manual_people(const AppState& state,
                                                               std::int64_t) {
  return not_implemented_on_catalog(state, "media_list_manual_people");
}

Result<std::vector<CoOccurringPerson>> co_occurring_people_cmd(const AppState& state, std::int64_t,
                                                               std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "co_occurring_people_cmd");
}

}  // namespace sorvi::commands
