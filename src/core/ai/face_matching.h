#pragma once
// Matching faces to people: every face without a person is compared with every face
// the user named or confirmed (the references, read once at the start), and takes the
// person of its most similar reference when that score reaches the threshold, the
// score stored as the face's match confidence (FaceMatcher in face_matcher.h gives the
// rule). A face matched so is a suggestion (core/db/face_match_state.h) and never
// serves as a reference, in this call or a later one: one wrong match must not pull in
// the faces that resemble it.
//
// The unassigned faces are read in pages of at most 2000 by ascending id, each page
// starting after the last id seen, so faces assigned meanwhile (by another writer) are
// neither skipped nor read twice. An embedding that is no vector is passed over, among
// references and candidates alike; a passed-over candidate still counts against the
// limit.
//
// Runs on the caller's thread, taking the CatalogDb's lock per statement.

#include <cstdint>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::ai {

inline constexpr std::int64_t kMatchPageSize = 2000;

// Examines at most `limit` unassigned faces (at least 1, whatever is given) and returns
// how many it assigned. Only sure faces, those the detector scored at least
// `min_detection_score`, and placed ones are candidates (core/db/face_conditions.h): a
// painting or a pet is never given a name. With no reference at all it reads no
// candidate and returns 0. A catalogue error ends the call; assignments made before it
// stay.
Result<std::int64_t> match_unassigned_faces(db::CatalogDb& db, double threshold,
                                            double min_detection_score, std::int64_t limit);

}  // namespace sorvi::ai
