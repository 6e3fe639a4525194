#pragma once
// Faces and people.
//
// Handlers not built yet answer "not implemented: NAME" (see pending_command.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "records/people_records.h"

namespace sorvi::commands {

// The item's faces.
Result<std::vector<FaceRecord>> face_list_for_media(const AppState& state, std::int64_t media_id);

// The person's faces (absent limit: 20000).
Result<std::vector<FaceRecord>> face_list_for_person(const AppState& state, std::int64_t person_id,
                                                     std::optional<std::int64_t> limit);

// The listed faces that exist.
Result<std::vector<FaceRecord>> face_list_by_ids(const AppState& state,
                                                 std::vector<std::int64_t> face_instance_ids);

// Assigns the face to the person (absent: unassigns it).
Status face_set_assignment(const AppState& state, std::int64_t face_instance_id,
                           std::optional<std::int64_t> person_id);

// Unassigns the face.
Status face_clear_assignment(const AppState& state, std::int64_t face_instance_id);

// Deletes the faces, their previews and recounts.
Status face_delete_face_instances(const AppState& state,
                                  std::vector<std::int64_t> face_instance_ids);

// The same for a cluster of unnamed faces.
Status face_delete_unnamed_cluster(const AppState& state,
                                   std::vector<std::int64_t> face_instance_ids);

// Assigns the face to the person of that name (made when missing); the person id.
Result<std::int64_t> face_assign_name(const AppState& state, std::int64_t face_instance_id,
                                      std::string display_name);

// The same for several faces; the person id.
Result<std::int64_t> face_assign_name_bulk(const AppState& state,
                                           std::vector<std::int64_t> face_instance_ids,
                                           std::string display_name);

// Renames the person or merges it into the one of that name; the surviving id.
Result<std::int64_t> face_reassign_person_display_name(const AppState& state,
                                                       std::int64_t person_id,
                                                       std::string display_name);

// The people overview.
Result<std::vector<TrombinoscopeRow>> face_list_trombinoscope(
    const AppState& state, std::optional<std::int64_t> unnamed_limit);

// Matches unassigned faces to people; the number assigned.
Result<std::uint64_t> face_match_unassigned(const AppState& state, std::int64_t limit);

// Every person with the number of media showing them.
Result<std::vector<PersonSummary>> face_list_people(const AppState& state);

// Merges remove_id into keep_id.
Status face_merge_people(const AppState& state, std::int64_t keep_id, std::int64_t remove_id);

// Deletes the person; their faces become unassigned.
Status face_delete_person(const AppState& state, std::int64_t person_id);

// Sets or clears the person's social category.
Status face_set_person_social_category(const AppState& state, std::int64_t person_id,
                                       std::optional<std::string> category);

// Sets or clears the person's cover.
Status face_set_person_cover(const AppState& state, std::int64_t person_id,
                             std::optional<std::int64_t> media_item_id);

// Links the item to the person of that name by hand; the person id.
Result<std::int64_t> media_assign_person_by_name(const AppState& state, std::int64_t media_item_id,
                                                 std::string display_name);

// Removes a manual link.
Status media_remove_person_link(const AppState& state, std::int64_t media_item_id,
                                std::int64_t person_id);

// The item's manual links.
Result<std::vector<ManualPersonLink>> media_list_manual_people(const AppState& state,
                                                               std::int64_t media_item_id);

// The people seen most often with the person.
Result<std::vector<CoOccurringPerson>> co_occurring_people_cmd(const AppState& state,
                                                               std::int64_t person_id,
                                                               std::optional<std::int64_t> limit);

}  // namespace sorvi::commands
