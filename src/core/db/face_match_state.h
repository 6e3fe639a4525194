#pragma once
// Who gave a face its person: the one reading of a face row's two assignment columns,
// used by every rule that treats a face by it.
//
//   state        person_id  match_confidence  made by
//   unassigned   NULL       any               the face indexer; unassigning
//   suggested    set        the match score   the face matcher
//   confirmed    set        NULL              the user: naming, assigning, choosing
//
// A confirmed face is what the user said; it is the only kind the matcher compares
// other faces with (a suggestion never vouches for another face, so one wrong match
// cannot pull in more), and finding the faces of a picture again never drops one, in
// the same picture or in one edited since (face_store.h). A suggestion is the matcher's
// guess: it may be replaced or dropped.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvi::db {

enum class FaceMatchState { kUnassigned, kSuggested, kConfirmed };

constexpr FaceMatchState face_match_state(std::optional<std::int64_t> person_id,
                                          std::optional<double> match_confidence) {
  if (!person_id) return FaceMatchState::kUnassigned;
  return match_confidence ? FaceMatchState::kSuggested : FaceMatchState::kConfirmed;
}

// The SQL condition that holds for the confirmed faces of face_instances.
inline constexpr std::string_view kConfirmedFaceSql =
    "person_id IS NOT NULL AND match_confidence IS NULL";

}  // namespace sorvi::db
