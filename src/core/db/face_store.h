#pragma once
// Writes of the detected faces (face_instances) and of the face counts of media items.
//
// Each function takes the CatalogDb's lock for its statements and returns the
// database's error as an AppError. An update or delete of an id that names no row
// changes nothing and succeeds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

// Adds a face found in the media item; `embedding` holds the packed vector
// (embedding_blob.h). Returns the new face's id, which is never the id of a face set
// aside (archived_media.h), as for every face added.
Result<std::int64_t> insert_face_instance(CatalogDb& db, std::int64_t media_item_id,
                                          std::string_view bbox_json, std::string_view embedding,
                                          std::optional<std::int64_t> person_id,
                                          std::optional<double> match_confidence,
                                          std::optional<double> source_frame_secs);

Status set_face_preview_path(CatalogDb& db, std::int64_t face_id, std::string_view path);

Status set_face_count(CatalogDb& db, std::int64_t media_item_id, std::int32_t count);

// Assigns the face to the person with the match's confidence (the face matcher), to
// the person without one (the user), or to nobody. A person id that names no person
// fails with the database's foreign-key error and leaves the face as it was.
Status set_face_person(CatalogDb& db, std::int64_t face_id, std::optional<std::int64_t> person_id,
                       std::optional<double> match_confidence);

// The same for every listed face (any number; unknown ids are passed over), all or
// none, in one transaction.
Status set_faces_person(CatalogDb& db, const std::vector<std::int64_t>& face_ids,
                        std::optional<std::int64_t> person_id,
                        std::optional<double> match_confidence);

// Deletes the listed faces (any order, repeats allowed, any number) and recounts the
// face count (placed faces, face_conditions.h) of each media item that lost a face, in
// one transaction: all of it or none. Touches no file: returns the faces' preview files
// that no face names any more (face_previews.h), for remove_face_previews once the
// caller holds no lock; a failure leaves rows, counts and files as they were.
Result<std::vector<std::string>> remove_face_rows(CatalogDb& db,
                                                  const std::vector<std::int64_t>& face_ids);

// remove_face_rows, then its previews inside `face_preview_dir` removed (one that cannot
// be removed is passed over): for a catalogue the caller has to itself.
Status delete_face_instances(CatalogDb& db, const std::vector<std::int64_t>& face_ids,
                             const std::filesystem::path& face_preview_dir);

// One face found in a picture, ready to store: its box text, packed embedding and the
// detector's score (none when the worker gave none).
struct NewFace {
  std::string bbox_json;
  std::string embedding;
  std::optional<double> detection_score;
};

// Frames this close in a video (seconds) are one picture for its faces, as the viewer
// draws them.
inline constexpr double kSameFrameSecs = 0.15;

// What storing a picture's faces did: the faces' ids, in the order of the faces given,
// and the preview files of the faces that went, which no face names any more (as face
// rows record them): for remove_face_previews once no lock is held.
struct StoredFaces {
  std::vector<std::int64_t> ids;
  std::vector<std::string> dropped_previews;
};

// Stores the faces found in one picture of the media item (a photo; a video's frame at
// `source_frame_secs`, or its first frame) in one transaction, so a picture costs one
// commit, not several per face (each commit waits for the disk). Touches no file: the
// new faces' previews are written afterwards, with no lock held, and recorded with
// record_face_previews.
//
// The faces stored before for the same picture are the item's faces (with `merge`:
// only those of the same frame, kSameFrameSecs). Each face records the picture it was
// found in (the item's size and difference hash then; faces stored before these were
// recorded count as found in the picture as it is now). A new face that is one of them
// found again (faces_found_again.h: in the same picture by its place alone; in a picture
// changed since, by its place carried through the edit, a turn or a mirror included, and
// by its look) keeps its id, person and match state, and takes the new box, embedding,
// score and picture (and is shown again if it was hidden); it keeps its old preview
// until the new one is recorded. Of the faces not found again, those the user confirmed
// (face_match_state.h) stay: in a changed picture hidden (face_conditions.h,
// kNotFoundAgain) with the box and picture they were found in, so that no name is drawn
// where no face was found. The others go, unless `merge` (then every old face stays).
// The remaining new faces are added without person, confidence or preview and with the
// frame time; none takes the id of a face set aside or of one that goes here. Then the
// item's faces are placed in its picture, its face_count becomes the number of its
// placed faces, and the picture is recorded as the one its faces were looked for in
// (faces_picture_key). A failure leaves every row as it was.
Result<StoredFaces> store_faces_of_media(CatalogDb& db, std::int64_t media_item_id,
                                         const std::vector<NewFace>& faces, bool merge,
                                         std::optional<double> source_frame_secs);

// A preview written for a stored face: its id and the path to record
// (stored_face_preview_path).
struct FacePreview {
  std::int64_t face_id = 0;
  std::string path;
};

// Records the previews written for faces, in one transaction, once their files exist,
// so that a preview path is never seen before its file. A face gone meanwhile records
// nothing. Returns the files no face names any more, for remove_face_previews once no
// lock is held: a preview written for a face gone meanwhile, and the one a face found
// again kept elsewhere (the same file recorded in another form is no other file). A
// failure records none of them and returns the database's error.
Result<std::vector<std::string>> record_face_previews(
    CatalogDb& db, const std::vector<FacePreview>& previews,
    const std::filesystem::path& face_preview_dir);

// Writes the previews of the faces stored, whose rows got `ids` (in the order of the
// faces); the path to record for each, or none where no preview could be written.
using WriteFacePreviews =
    std::function<std::vector<std::optional<std::string>>(const std::vector<std::int64_t>& ids)>;

// The three steps for a catalogue the caller has to itself: stores the faces, removes
// the dropped previews, has `write_previews` write the new ones (no lock held) and
// records them. Returns the faces' ids. A failure to store leaves every row as it was;
// a failure to record the previews leaves the faces stored with their old previews, or
// none, and is returned.
Result<std::vector<std::int64_t>> store_faces_of_media(
    CatalogDb& db, std::int64_t media_item_id, const std::vector<NewFace>& faces, bool merge,
    std::optional<double> source_frame_secs, const std::filesystem::path& face_preview_dir,
    const WriteFacePreviews& write_previews);

// Deletes the media item's faces: their preview files inside `face_preview_dir`, then
// their rows. The face count is left to the caller.
Status delete_faces_of_media(CatalogDb& db, std::int64_t media_item_id,
                             const std::filesystem::path& face_preview_dir);

}  // namespace sorvi::db
