#pragma once
// Which faces count where: the two properties of a face row, besides who it is
// (face_match_state.h), that decide where it is shown, counted, grouped and matched.
//
//   placed in its picture   a face whose box lies in its item's picture as the picture is
//                           now. A photo cropped since the face was found may leave the
//                           face outside (column outside_picture = 1): such a face is
//                           kept, as what the user said of it still tells who the person
//                           is, and the matcher still compares with it when it is
//                           confirmed, but it is not listed, shown, grouped, matched or
//                           counted (the item's face_count, the people's photos, the
//                           library's figures)
//   sure                    a face the detector scored at least the setting
//                           face_min_detection_score (column detection_score; faces found
//                           before scores were kept have none and count as sure). An
//                           unsure face (a painting, a pet, a pattern, a blurred face in
//                           the background) stays shown on its photo and may be named by
//                           hand, but is neither grouped into people nor matched
//
// A box lies in a picture when at least half its area lies inside it; a picture of
// unknown size, and a box that is no list of four numbers, count as placed. The column
// is kept current by the face writes (face_store.h) and by a trigger on every change of
// a media row's width or height, which also recounts its face_count. Besides 0 (placed)
// and 1 (outside), the column holds kNotFoundAgain for a confirmed face that was not
// found again when its picture changed: hidden like one outside, whatever its box says,
// until it is found again.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

// What identifies the picture a face was found in (face_instances.picture_key), from
// its media_items row: "{width} x {height} {difference hash}", which a new scan of an
// edited picture changes but a change of its metadata alone does not.
inline constexpr std::string_view kPictureKeySql = "printf('%s x %s %s', width, height, phash)";
// The same, the columns named through `alias`.
std::string picture_key_sql(std::string_view alias);

// The SQL condition that holds for the placed faces of face_instances, its columns
// named bare or through `alias`.
inline constexpr std::string_view kPlacedFaceSql = "outside_picture = 0";
// The index of the placed faces that belong to nobody (schema.cc), holding the columns
// a count of those waiting for a name tests.
inline constexpr std::string_view kWaitingFacesIndex = "idx_face_instances_waiting";
inline constexpr int kNotFoundAgain = 2;
std::string placed_face_sql(std::string_view alias);

// The SQL condition that holds for the sure faces, the least score being the statement's
// parameter ?`parameter`; columns named through `alias` (bare when empty).
std::string sure_face_sql(std::string_view alias, int parameter);

// The number of placed faces of the media_items row being written, as an SQL expression
// for "UPDATE media_items SET face_count = ...".
inline constexpr std::string_view kPlacedFaceCountSql =
    "(SELECT COUNT(*) FROM face_instances f WHERE f.media_item_id = media_items.id AND "
    "f.outside_picture = 0)";

// Recomputes outside_picture of the media item's faces from their boxes and the item's
// size; the face count is left to the caller. For a caller inside a transaction that
// holds the connection.
Status place_faces_of_media(Connection& connection, std::int64_t media_item_id);

// Adds the columns outside_picture and detection_score to face_instances where missing,
// places every face once when outside_picture comes (faces of pictures cropped before
// this build are then no longer shown), and creates the index of the placed faces by
// person and score and the trigger that keeps faces placed (replacing one of an older
// build that placed faces not found again).
// Safe to repeat; on a connection nobody else uses yet (the schema's migration).
Status keep_faces_placed(Connection& connection);

// Adds media_items.faces_picture_key, the picture key (kPictureKeySql) of the picture its
// faces were last looked for in, where missing. Items looked at before it came take the
// key their faces record when one records an earlier picture (so that they are looked at
// again), else the key of their picture now. Safe to repeat.
Status record_pictures_looked_at_for_faces(Connection& connection);

}  // namespace sorvi::db
