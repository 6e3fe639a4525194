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
#include "core/db/catalog_db.h"

namespace sorvi::db {

// Adds a face found in the media item; `embedding` holds the packed vector
// (embedding_blob.h). Returns the new face's id.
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

// Deletes the listed faces (any order, repeats allowed, any number): their preview
// files inside `face_preview_dir` first (face_previews.h; one that cannot be removed is
// passed over; the lock is not held while files are removed), then their rows, all or
// none, then the face count of each media item that lost a face, recounted in
// ascending media id (0 when none is left). A failing delete leaves the rows, their
// previews already gone; a failing recount leaves the counts of the media after it as
// they were.
Status delete_face_instances(CatalogDb& db, const std::vector<std::int64_t>& face_ids,
                             const std::filesystem::path& face_preview_dir);

// One face found in a picture, ready to store: its box text and packed embedding.
struct NewFace {
  std::string bbox_json;
  std::string embedding;
};

// Writes the previews of the faces being stored, whose rows got `ids` (in the order of
// the faces); the path to record for each, or none where no preview could be written.
using WriteFacePreviews =
    std::function<std::vector<std::optional<std::string>>(const std::vector<std::int64_t>& ids)>;

// Stores the faces found in one picture of the media item in one transaction, so a
// picture costs one commit, not several per face (each commit waits for the disk):
// unless `merge`, the item's old faces go first (their preview files inside
// `face_preview_dir` are removed before, as delete_faces_of_media does); then one row
// per face, in order, without person or confidence and with the frame time, each with
// the preview path `write_previews` gives it; then the item's face_count becomes the
// number of its rows. `write_previews` runs once inside the transaction, under the
// connection's lock, so that a preview path is never seen before its file exists.
// Returns the new rows' ids in order. A failure leaves every row as it was (preview
// files written meanwhile stay, named after ids no row keeps).
Result<std::vector<std::int64_t>> store_faces_of_media(
    CatalogDb& db, std::int64_t media_item_id, const std::vector<NewFace>& faces, bool merge,
    std::optional<double> source_frame_secs, const std::filesystem::path& face_preview_dir,
    const WriteFacePreviews& write_previews);

// Deletes the media item's faces: their preview files inside `face_preview_dir`, then
// their rows. The face count is left to the caller.
Status delete_faces_of_media(CatalogDb& db, std::int64_t media_item_id,
                             const std::filesystem::path& face_preview_dir);

}  // namespace sorvi::db
