#pragma once
// Faces and people: naming faces, correcting and merging people, covers, social
// categories, manual links between people and media, and the face and people lists.
//
// The name rule of every command that takes a display name: the name is trimmed of
// Unicode white space, and an empty one fails with "Name is empty" before the
// catalogue is touched; it then names the person whose name equals it with ASCII case
// ignored (the lowest id of several), who is created with the trimmed name when there
// is none. Faces named by hand carry no match confidence.
//
// Every handler holds the catalogue lock for its whole catalogue work and answers the
// catalogue's error text. A handler that writes writes all or nothing: a failure
// part-way (a face, a person or a link refused) leaves the catalogue as it was, with no
// person made for it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "records/media_filter.h"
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

// The same for a cluster of unnamed faces; an empty list does nothing at once.
Status face_delete_unnamed_cluster(const AppState& state,
                                   std::vector<std::int64_t> face_instance_ids);

// Assigns the face to the person of that name (the name rule); the person id.
Result<std::int64_t> face_assign_name(const AppState& state, std::int64_t face_instance_id,
                                      std::string display_name);

// The same for several faces (any number, in one transaction); "No faces selected" for
// an empty list (after the name check); the person id.
Result<std::int64_t> face_assign_name_bulk(const AppState& state,
                                           std::vector<std::int64_t> face_instance_ids,
                                           std::string display_name);

// Renames the person, or merges it into another person already carrying the name
// (ASCII case ignored), who keeps their spelling; the id of the person now carrying
// the name. A change of letter case alone is not stored.
Result<std::int64_t> face_reassign_person_display_name(const AppState& state,
                                                       std::int64_t person_id,
                                                       std::string display_name);

// The people overview, grouping every unassigned face (or the `unnamed_limit` with the
// lowest ids, at least 1); worked out once per state of the catalogue, and grouping only
// what changed since the last time (AppState::face_groups). Kept as written: every visit
// of the people screen asks for it again, tens of megabytes at a million items.
Result<WrittenAnswer<std::vector<TrombinoscopeRow>>> face_list_trombinoscope(
    const AppState& state, std::optional<std::int64_t> unnamed_limit);

// The people overview at once, from the groups kept (ai::build_trombinoscope_from_kept):
// null when none are kept; `complete` when no face was left out (also when the overview
// itself is remembered for this state of the catalogue, which it then answers). A
// complete wall is that overview, and is remembered as it. What the people screen shows
// while the overview groups faces that came since.
Result<WrittenAnswer<std::optional<KeptTrombinoscope>>> face_list_trombinoscope_kept(
    const AppState& state, std::optional<std::int64_t> unnamed_limit);

// Matches at most max(limit, 1) unassigned faces to people with the settings'
// threshold; the number assigned.
Result<std::uint64_t> face_match_unassigned(const AppState& state, std::int64_t limit);

// Every person with the number of media showing them.
Result<std::vector<PersonSummary>> face_list_people(const AppState& state);

// The face counts of the whole catalogue and the items the filter keeps that show a
// face (people_figures.h).
Result<PeopleFigures> people_figures_cmd(const AppState& state, MediaFilter filter);

// Merges remove_id into keep_id.
Status face_merge_people(const AppState& state, std::int64_t keep_id, std::int64_t remove_id);

// Deletes the person; their faces become unassigned.
Status face_delete_person(const AppState& state, std::int64_t person_id);

// Sets or clears (absent or blank) the person's social category: "family", "friends"
// or "other" after trimming and lower-casing, else "Invalid category: {lower-cased}".
Status face_set_person_social_category(const AppState& state, std::int64_t person_id,
                                       std::optional<std::string> category);

// Sets or clears the person's cover. A cover must hold a face of the person, else
// "That photo does not include this person.".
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

// The people seen most often with the person (absent limit: 12; held to 1..50).
Result<std::vector<CoOccurringPerson>> co_occurring_people_cmd(const AppState& state,
                                                               std::int64_t person_id,
                                                               std::optional<std::int64_t> limit);

}  // namespace sorvi::commands
