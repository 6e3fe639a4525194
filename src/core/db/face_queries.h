#pragma once
// Reads of the detected faces (face_instances): the face lists of the face commands,
// the largest-face picks of the people overview, the unassigned faces and the
// embeddings the face matcher pages through, and face counts.
//
// A face is unassigned, suggested or confirmed (face_match_state.h). Embeddings are
// returned byte for byte (embedding_blob.h decodes them). Only placed faces
// (face_conditions.h) are listed, picked and counted; the references of face matching
// are all confirmed faces.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError; lists are all or nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/people_records.h"

namespace sorvi::db {

// The largest face of a pick; media_item_id is filled by list_faces_of_person only.
struct LargestFace {
  std::int64_t id = 0;
  std::optional<std::int64_t> media_item_id;
  std::string bbox_json;  // as stored
  std::optional<std::string> face_preview_path;
};

// A face without a person.
struct UnassignedFace {
  std::int64_t id = 0;
  std::int64_t media_item_id = 0;
  std::string bbox_json;  // as stored
  std::string embedding;  // bytes as stored
  std::optional<std::string> face_preview_path;
  std::optional<std::int64_t> embedding_stamp;  // face_embedding_stamps.h
};

// The media item's faces with their person's name, by ascending face id.
Result<std::vector<FaceRecord>> list_faces_for_media(CatalogDb& db, std::int64_t media_item_id);

// The person's faces by ascending id, at most `limit` clamped to 1..50000.
Result<std::vector<FaceRecord>> list_faces_for_person(CatalogDb& db, std::int64_t person_id,
                                                      std::int64_t limit);
inline constexpr std::int64_t kMaxFacesForPerson = 50000;

// The faces of the listed ids that exist, by ascending id, each once. Any number of
// ids; an empty list reads nothing.
Result<std::vector<FaceRecord>> list_faces_by_ids(CatalogDb& db,
                                                  const std::vector<std::int64_t>& face_ids);

// The person's largest face in the media item (none when it has no face there), and
// over all media. Of two faces whose areas differ by at most 1e-6, the lower id wins.
Result<std::optional<LargestFace>> list_person_faces_in_media(CatalogDb& db,
                                                              std::int64_t person_id,
                                                              std::int64_t media_item_id);
Result<std::optional<LargestFace>> list_faces_of_person(CatalogDb& db, std::int64_t person_id);
// list_faces_of_person of every person with a placed face, by person id, in one read of
// every face row (which the people overview needs at a start): the faces are read in
// ascending id, so each pick is the one list_faces_of_person makes.
Result<std::map<std::int64_t, LargestFace>> largest_face_of_each_person(CatalogDb& db);

// An unassigned face as largest_faces_and_unassigned hands it over, its embedding known
// by its stamp alone (face_embedding_stamps.h): views that hold until the handler
// returns.
struct UnassignedFaceView {
  std::int64_t id = 0;
  std::int64_t media_item_id = 0;
  std::string_view bbox_json;  // as stored
  std::optional<std::string_view> face_preview_path;
  std::optional<std::int64_t> embedding_stamp;
};

// What one read of every face row tells of the people's faces.
struct PeopleFaces {
  std::map<std::int64_t, LargestFace> largest;  // as largest_face_of_each_person
  // The media items of each person's placed faces, ascending, each once.
  std::map<std::int64_t, std::vector<std::int64_t>> media;
};

// largest_face_of_each_person with each person's faces' items, and the faces
// list_unassigned_faces(limit) lists, in the same read of every face row: each of those
// is handed to `unassigned` as it is read, in ascending id, with the lock held (the
// handler only takes what it keeps of a face). The faces' index (face_embedding_stamps.h)
// holds all it reads: no embedding is read.
Result<PeopleFaces> largest_faces_and_unassigned(
    CatalogDb& db, std::int64_t limit, double min_detection_score,
    const std::function<void(const UnassignedFaceView&)>& unassigned);
// Its statement (?1 the least score), for the benchmarks that run it beside the sqlite3
// shell.
std::string_view people_faces_sql();

// Up to `limit` sure faces (detection score at least `min_detection_score`,
// face_conditions.h) without a person, by ascending id (a negative limit: all): the
// faces grouped into people.
Result<std::vector<UnassignedFace>> list_unassigned_faces(CatalogDb& db, std::int64_t limit,
                                                         double min_detection_score);
// The same from the first id above `after_id` on: the last id of one page is the after
// id of the next.
Result<std::vector<UnassignedFace>> list_unassigned_faces_after(CatalogDb& db,
                                                               std::int64_t after_id,
                                                               std::int64_t limit,
                                                               double min_detection_score);

// (person id, embedding) of every face the user confirmed (face_match_state.h), in the
// database's order: the references of face matching.
Result<std::vector<std::pair<std::int64_t, std::string>>> list_confirmed_face_embeddings(
    CatalogDb& db);

// (face id, embedding) of up to `limit` sure unassigned faces with an id above
// `after_id`, by ascending id: the last id of one page is the after id of the next.
Result<std::vector<std::pair<std::int64_t, std::string>>> list_unassigned_face_embeddings(
    CatalogDb& db, std::int64_t after_id, std::int64_t limit, double min_detection_score);
// Its statement (?1 the limit, ?2 the after id, ?3 the least score), for the benchmarks
// that run it beside the sqlite3 shell.
std::string_view unassigned_face_embeddings_sql();

Result<std::int64_t> count_faces_of_media(CatalogDb& db, std::int64_t media_item_id);

// The number of faces list_unassigned_faces lists without a limit, from their own index
// (not from the rows, which hold the embeddings).
Result<std::int64_t> count_unassigned_faces(CatalogDb& db, double min_detection_score);

// Of the listed media items (any number), the photos whose faces were last looked for in
// another picture than the one they show now (media_items.faces_picture_key,
// face_conditions.h: an edit changed its size or look since), whether faces were found
// or not, by ascending id: their faces are to be looked for again.
Result<std::vector<std::int64_t>> photos_whose_picture_changed(
    CatalogDb& db, const std::vector<std::int64_t>& media_item_ids);

}  // namespace sorvi::db
