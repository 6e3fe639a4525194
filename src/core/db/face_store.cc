/*
 * Writes detected faces to face_instances and keeps the face data on their media items in step.
 * The central path reads the faces an item already has, matches them with the ones just found, and
 * updates, adds, hides or deletes rows. Placing and recounting follow, in the same transaction.
 * Database work and file work are kept apart: the row-writing steps return preview paths that no
 * longer have a face, and wrappers remove those files after the lock is released. The helpers in
 * the unnamed namespace take a Connection instead of the CatalogDb, so they run under the lock and
 * transaction their caller already holds.
 */
#include "core/db/face_store.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/number_text.h"
#include "core/db/archived_media.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/face_box.h"
#include "core/db/face_conditions.h"
#include "core/db/face_match_state.h"
#include "core/db/face_previews.h"
#include "core/db/face_queries.h"
#include "core/db/faces_found_again.h"
#include "core/db_engine/id_lists.h"
#include "core/db/record_rows.h"

namespace sorvi::db {

namespace {

// Every face is added through this statement: a new face never takes the id of one set
// aside (archived_media.h), whose preview file is named after that id.
const std::string& insert_face_sql() {
  // Built once, on first use. The id and the picture key are computed inside the statement, so a
  // row records the picture its item shows at the moment of the insert; ?1 serves both as the
  // column value and as the subquery's key.
  static const std::string insert = fmt::format(
      "INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, person_id, "
      "match_confidence, source_frame_secs, detection_score, picture_key) VALUES ({}, ?1, ?2, "
      "?3, ?4, ?5, ?6, ?7, (SELECT {} FROM media_items WHERE id = ?1))",
      kNewFaceIdSql, kPictureKeySql);
  return insert;
}

// The id is chosen by the SQL, not by the caller, so it is read back from the connection
// afterwards. The caller must hold the lock across both steps, since another insert on this
// connection in between would change last_insert_rowid.
Result<std::int64_t> insert_face(Connection& connection, std::int64_t media_item_id,
                                 std::string_view bbox_json, std::string_view embedding,
                                 std::optional<std::int64_t> person_id,
                                 std::optional<double> match_confidence,
                                 std::optional<double> source_frame_secs,
                                 std::optional<double> detection_score) {
  Status inserted =
      connection.execute(insert_face_sql(), media_item_id, bbox_json, Blob{embedding}, person_id,
                         match_confidence, source_frame_secs, detection_score);
  if (!inserted) return fail(std::move(inserted.error()));
  return connection.last_insert_rowid();
}

// A face the item had before a picture's faces are stored again.
struct OldFace {
  std::int64_t id = 0;
  std::string bbox_json;
  std::string embedding;
  std::optional<std::int64_t> person_id;
  std::optional<double> match_confidence;
  // The path as the row records it; none when no preview was recorded for the face.
  std::optional<std::string> preview;
  // None for a face stored before pictures were recorded, which store_faces_of_media treats as
  // found in the current picture.
  std::optional<std::string> picture_key;
  std::optional<double> frame_secs;
};

// Reads all the item's faces, hidden ones and those of other frames included, because a hidden
// face can be found again. The ascending id gives the matcher its earlier faces in a fixed order.
Result<std::vector<OldFace>> old_faces(Connection& connection, std::int64_t media_item_id) {
  Result<Statement> select = connection.query(
      "SELECT id, bbox_json, embedding, person_id, match_confidence, face_preview_path, "
      "picture_key, source_frame_secs FROM face_instances WHERE media_item_id = ?1 ORDER BY id",
      media_item_id);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, [](const Statement& row) -> Result<OldFace> {
    OldFace face;
    // The reads name no column, so their order must follow the SELECT list: a column added to one
    // has to be added at the same place in the other.
    ColumnReader r(row);
    r.read(face.id, &Statement::column_int);
    r.read(face.bbox_json, &Statement::column_text);
    r.read(face.embedding, &Statement::column_blob);
    r.read(face.person_id, &Statement::column_optional_int);
    r.read(face.match_confidence, &Statement::column_optional_real);
    r.read(face.preview, &Statement::column_optional_text);
    r.read(face.picture_key, &Statement::column_optional_text);
    r.read(face.frame_secs, &Statement::column_optional_real);
    return r.finish(std::move(face));
  });
}

// The picture a media item shows now: its key, and its size when known.
struct CurrentPicture {
  std::optional<std::string> key;
  std::optional<PictureSize> size;
};

// An id that names no media item is no error here: the result then has neither key nor size.
Result<CurrentPicture> current_picture(Connection& connection, std::int64_t media_item_id) {
  static const std::string sql =
      fmt::format("SELECT {}, width, height FROM media_items WHERE id = ?1", kPictureKeySql);
  Result<Statement> select = connection.query(sql, media_item_id);
  if (!select) return fail(std::move(select.error()));
  Result<std::optional<CurrentPicture>> row =
      first_row(*select, [](const Statement& row) -> Result<CurrentPicture> {
        std::optional<std::string> key;
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        ColumnReader r(row);
        r.read(key, &Statement::column_optional_text);
        r.read(width, &Statement::column_optional_int);
        r.read(height, &Statement::column_optional_int);
        CurrentPicture picture{.key = std::move(key)};
        // A size counts as known only when both sides are present and positive, so later steps
        // never scale by a zero or half-known size.
        if (width && height && *width > 0 && *height > 0) {
          picture.size = PictureSize{double(*width), double(*height)};
        }
        return r.finish(std::move(picture));
      });
  if (!row) return fail(std::move(row.error()));
  return row->value_or(CurrentPicture{});
}

// The size a picture key records ("{width} x {height} {hash}"), when it records one.
std::optional<PictureSize> size_in_picture_key(std::string_view key) {
  // For "1920 x 1080 abcd", `by` is 4 and the height starts at 7; the next space is at 11, so the
  // two parts are "1920" and "1080". A key without a hash leaves `end` at npos, and substr then
  // simply takes the rest of the text.
  const std::size_t by = key.find(" x ");
  if (by == std::string_view::npos) return std::nullopt;
  const std::size_t end = key.find(' ', by + 3);
  const std::optional<double> width = parse_decimal(key.substr(0, by));
  const std::optional<double> height = parse_decimal(key.substr(by + 3, end - (by + 3)));
  // Text that is no number and sizes that are zero or negative count as no recorded size, so the
  // caller falls back to an earlier face without one.
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return PictureSize{*width, *height};
}

// Uses the first four numbers of the stored box text and ignores further ones. Fewer than four
// give no box, which is different from a box of zeros.
std::optional<FaceBox> face_box(std::string_view bbox_json) {
  const std::vector<float> box = parse_bbox(bbox_json);
  if (box.size() < 4) return std::nullopt;
  return FaceBox{box[0], box[1], box[2], box[3]};
}

bool same_frame(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return !a && !b;
  return std::fabs(*a - *b) < kSameFrameSecs;
}

// The face counts of the media items, from their placed faces (face_conditions.h).
Status recount_faces(Connection& connection, const std::vector<std::int64_t>& media_ids) {
  // Each count is computed afresh from the face rows, not adjusted by a difference, so this must
  // run after the rows and their placing are final. It opens no transaction of its own; the count
  // becomes permanent with the caller's commit.
  for (std::span<const std::int64_t> chunk : chunks_of(media_ids)) {
    Result<Statement> update = prepare_with_list(
        connection,
        fmt::format("UPDATE media_items SET face_count = {} WHERE id IN ({})",
                    kPlacedFaceCountSql, placeholders(chunk.size())),
        chunk);
    if (!update) return fail(std::move(update.error()));
    if (Status done = update->run(); !done) return done;
  }
  return {};
}

}  // namespace

// A plain insert that records no detection score. It neither places the face nor recounts the
// item's faces, unlike store_faces_of_media, so a caller that needs face_count to follow has to
// set it.
Result<std::int64_t> insert_face_instance(CatalogDb& db, std::int64_t media_item_id,
                                          std::string_view bbox_json, std::string_view embedding,
                                          std::optional<std::int64_t> person_id,
                                          std::optional<double> match_confidence,
                                          std::optional<double> source_frame_secs) {
  auto connection = db.lock();
  return insert_face(*connection, media_item_id, bbox_json, embedding, person_id,
                     match_confidence, source_frame_secs, std::nullopt);
}

Status set_face_preview_path(CatalogDb& db, std::int64_t face_id, std::string_view path) {
  // The lock returned by db.lock() is a temporary that lives until the end of this full
  // expression, so it covers the whole statement. The other one-statement functions here rely on
  // the same rule.
  return db.lock()->execute("UPDATE face_instances SET face_preview_path = ?1 WHERE id = ?2", path,
                            face_id);
}

Result<StoredFaces> store_faces_of_media(CatalogDb& db, std::int64_t media_item_id,
                                         const std::vector<NewFace>& faces, bool merge,
                                         std::optional<double> source_frame_secs) {
  // Both results are declared outside the block so that they outlive the lock, which is released
  // at the block's end.
  std::vector<std::string> dropped_previews;
  std::vector<std::int64_t> ids;
  {
    auto connection = db.lock();
    // Immediate: the faces are read before they are written, while the enrichment job
    // and a command may store faces through connections of their own.
    Result<Transaction> transaction = Transaction::begin(*connection);
    if (!transaction) return fail(std::move(transaction.error()));
    Result<CurrentPicture> picture = current_picture(*connection, media_item_id);
    if (!picture) return fail(std::move(picture.error()));
    Result<std::vector<OldFace>> before = old_faces(*connection, media_item_id);
    if (!before) return fail(std::move(before.error()));

    // The faces of this picture; those of another frame stay untouched when merging.
    std::vector<const OldFace*> same_picture;
    // Runs parallel to `same_picture`: entry e of both describes the same old face, and the
    // matcher answers with such positions. The pointers lead into `before`, which must not change
    // while they are used.
    std::vector<EarlierFace> earlier;
    for (const OldFace& face : *before) {
      // Without `merge` no frame is filtered out, so faces stored for other frames of a video take
      // part in the matching and can be deleted below.
      if (merge && !same_frame(face.frame_secs, source_frame_secs)) continue;
      same_picture.push_back(&face);
      // An embedding that cannot be decoded becomes an empty vector and an unreadable box stays
      // absent, so a damaged row still takes part and does not make the whole store fail.
      EarlierFace seen{.box = face_box(face.bbox_json),
                       .embedding = decode_embedding(face.embedding).value_or(std::vector<float>{})};
      // Faces stored before their picture was recorded count as found in it.
      if (face.picture_key && face.picture_key != picture->key) {
        // A recorded key also counts as changed when the item has no key now. The earlier size
        // stays empty when the old key records none.
        seen.picture_changed = true;
        seen.earlier_size = size_in_picture_key(*face.picture_key);
      }
      earlier.push_back(std::move(seen));
    }
    std::vector<FoundFace> found;
    found.reserve(faces.size());
    for (const NewFace& face : faces) {
      // Entry i stands for faces[i], so nothing may be skipped here: a face whose box cannot be
      // read gets a default box for the matching, while the row later takes its original box text.
      found.push_back({.box = face_box(face.bbox_json).value_or(FaceBox{}),
                       .embedding = decode_embedding(face.embedding).value_or(std::vector<float>{})});
    }
    // The matching works on the copies made above, before the first write, so it sees the old
    // boxes and embeddings and not ones already replaced in the loop below.
    const FacesFoundAgain again = faces_found_again(earlier, found, picture->size);

    // New faces are added before any old one goes, so that none takes a freed id: the
    // freed face's preview file is removed after the commit.
    ids.reserve(faces.size());
    std::vector<bool> kept(same_picture.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const NewFace& face = faces[i];
      // `ids` gets one entry per given face, found again or new. With matches {1, none, 0} it
      // holds the id of old face 1, a fresh id and the id of old face 0, which lets callers pair
      // ids with their faces by position.
      if (const std::optional<std::size_t> match = again.earlier_of[i]) {
        const OldFace& old = *same_picture[*match];
        kept[*match] = true;
        // Columns left out of the SET list are what the face keeps: person, confidence, preview
        // and frame time. A face stored at 10.0 seconds and found again at 10.1 therefore stays at
        // 10.0. Clearing outside_picture shows a hidden face again, before the placing below looks
        // at it.
        static const std::string update = fmt::format(
            "UPDATE face_instances SET bbox_json = ?1, embedding = ?2, detection_score = ?3, "
            "outside_picture = 0, picture_key = (SELECT {} FROM media_items WHERE id = ?4) "
            "WHERE id = ?5",
            kPictureKeySql);
        Status found_again = connection->execute(update, face.bbox_json, Blob{face.embedding},
                                                 face.detection_score, media_item_id, old.id);
        if (!found_again) return fail(std::move(found_again.error()));
        ids.push_back(old.id);
        continue;
      }
      Result<std::int64_t> id =
          insert_face(*connection, media_item_id, face.bbox_json, face.embedding, std::nullopt,
                      std::nullopt, source_frame_secs, face.detection_score);
      if (!id) return fail(std::move(id.error()));
      ids.push_back(*id);
    }
    if (!merge) {
      std::vector<std::int64_t> gone;
      // Position e indexes `kept`, `same_picture` and `earlier` alike; all three were filled from
      // the same filtered walk over the old faces.
      for (std::size_t e = 0; e < same_picture.size(); ++e) {
        if (kept[e]) continue;
        const OldFace& face = *same_picture[e];
        // What the user said stays, found again or not. In a picture changed since, a
        // face not found again is hidden (where the edit took it is not known, and a name
        // must never be drawn on someone else) with its box and picture as they were:
        // still the person's reference, and found again should the picture come back.
        if (face_match_state(face.person_id, face.match_confidence) == FaceMatchState::kConfirmed) {
          // In an unchanged picture a confirmed face that was missed keeps its row untouched,
          // since its stored box still fits what is shown.
          if (!earlier[e].picture_changed) continue;
          static const std::string hide = fmt::format(
              "UPDATE face_instances SET outside_picture = {} WHERE id = ?1", kNotFoundAgain);
          if (Status hidden = connection->execute(hide, face.id); !hidden) {
            return fail(std::move(hidden.error()));
          }
          continue;
        }
        // Unassigned and merely suggested faces go. Their preview paths are noted now, because
        // after the delete no row is left to tell them.
        gone.push_back(face.id);
        if (face.preview) dropped_previews.push_back(*face.preview);
      }
      for (std::span<const std::int64_t> chunk : chunks_of(gone)) {
        Result<Statement> remove = prepare_with_list(
            *connection,
            fmt::format("DELETE FROM face_instances WHERE id IN ({})", placeholders(chunk.size())),
            chunk);
        if (!remove) return fail(std::move(remove.error()));
        if (Status done = remove->run(); !done) return fail(std::move(done.error()));
      }
    }

    // Placing comes after the deletes and before the recount: face_count covers placed faces only,
    // so counting first would use the placing of the previous picture.
    if (Status placed = place_faces_of_media(*connection, media_item_id); !placed) {
      return fail(std::move(placed.error()));
    }
    if (Status counted = recount_faces(*connection, {media_item_id}); !counted) {
      return fail(std::move(counted.error()));
    }
    // Recorded even when `faces` is empty. Otherwise a picture without faces would look as if it
    // had never been searched, and photos_whose_picture_changed would keep listing it after an
    // edit.
    static const std::string looked_at = fmt::format(
        "UPDATE media_items SET faces_picture_key = {} WHERE id = ?1", kPictureKeySql);
    if (Status recorded = connection->execute(looked_at, media_item_id); !recorded) {
      return fail(std::move(recorded.error()));
    }
    // Asked after the deletes, so the removed rows no longer count as users of a file, and before
    // the commit, so a failing check undoes the whole store. A preview still named by another face
    // drops out of the list.
    Result<std::vector<std::string>> unshared =
        previews_no_face_names(*connection, std::move(dropped_previews));
    if (!unshared) return fail(std::move(unshared.error()));
    dropped_previews = std::move(*unshared);
    if (Status committed = transaction->commit(); !committed) {
      return fail(std::move(committed.error()));
    }
  }
  return StoredFaces{std::move(ids), std::move(dropped_previews)};
}

Result<std::vector<std::string>> record_face_previews(
    CatalogDb& db, const std::vector<FacePreview>& previews,
    const std::filesystem::path& face_preview_dir) {
  // With nothing to record, neither the lock nor a transaction is taken.
  if (previews.empty()) return std::vector<std::string>();
  std::vector<std::string> unnamed;
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  // The row is read and updated inside one transaction, so a face cannot vanish between the check
  // and the update. If a face is listed twice, the second round sees the path of the first as the
  // old one, and the last path stays.
  for (const FacePreview& preview : previews) {
    Result<Statement> select = connection->query(
        "SELECT face_preview_path FROM face_instances WHERE id = ?1", preview.face_id);
    if (!select) return fail(std::move(select.error()));
    Result<bool> row = select->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) {
      // The face was deleted while its preview was being written. Its file already exists without
      // an owner, so it is handed back as a candidate for removal.
      unnamed.push_back(preview.path);
      continue;
    }
    Result<std::optional<std::string>> old = select->column_optional_text(0);
    if (!old) return fail(std::move(old.error()));
    // The paths are compared as the files they lead to, not as text. Comparing the text would put
    // the file just written up for removal when the old row names it in another form.
    if (*old && face_preview_file(**old, face_preview_dir) !=
                    face_preview_file(preview.path, face_preview_dir)) {
      unnamed.push_back(**old);
    }
    if (Status set = connection->execute(
            "UPDATE face_instances SET face_preview_path = ?1 WHERE id = ?2", preview.path,
            preview.face_id);
        !set) {
      return fail(std::move(set.error()));
    }
  }
  // Checked once all rows have their new paths, so a file given up by one face but named by
  // another, even one updated later in the list, is not returned.
  Result<std::vector<std::string>> unshared =
      previews_no_face_names(*connection, std::move(unnamed));
  if (!unshared) return fail(std::move(unshared.error()));
  if (Status committed = transaction->commit(); !committed) {
    return fail(std::move(committed.error()));
  }
  return std::move(*unshared);
}

// The lock is taken and released inside the storing and the recording step, so the file work
// between them runs without it. Between the two commits, new faces exist in the catalogue without
// a preview path.
Result<std::vector<std::int64_t>> store_faces_of_media(
    CatalogDb& db, std::int64_t media_item_id, const std::vector<NewFace>& faces, bool merge,
    std::optional<double> source_frame_secs, const std::filesystem::path& face_preview_dir,
    const WriteFacePreviews& write_previews) {
  Result<StoredFaces> stored =
      store_faces_of_media(db, media_item_id, faces, merge, source_frame_secs);
  if (!stored) return fail(std::move(stored.error()));
  // Old files go before new ones are written, so a preview that happens to be written under a
  // dropped path is not deleted right afterwards.
  remove_face_previews(stored->dropped_previews, face_preview_dir);
  const std::vector<std::optional<std::string>> written = write_previews(stored->ids);
  std::vector<FacePreview> previews;
  // Pairs ids and paths by position and stops at the shorter list. For ids {7, 8, 9} and written
  // {path, none}, only face 7 is recorded; 8 and 9 keep the preview they had, or none.
  for (std::size_t i = 0; i < stored->ids.size() && i < written.size(); ++i) {
    if (written[i]) previews.push_back({stored->ids[i], *written[i]});
  }
  Result<std::vector<std::string>> unnamed = record_face_previews(db, previews, face_preview_dir);
  if (!unnamed) return fail(std::move(unnamed.error()));
  remove_face_previews(*unnamed, face_preview_dir);
  return std::move(stored->ids);
}

// Stores the given number without counting anything. It holds until the next recount of the item,
// which overwrites it with the number of placed faces.
Status set_face_count(CatalogDb& db, std::int64_t media_item_id, std::int32_t count) {
  return db.lock()->execute("UPDATE media_items SET face_count = ?1 WHERE id = ?2", count,
                            media_item_id);
}

// Both columns are written together, so a confidence left from an earlier match cannot survive an
// assignment by the user, where its absence is what marks the face as confirmed.
Status set_face_person(CatalogDb& db, std::int64_t face_id, std::optional<std::int64_t> person_id,
                       std::optional<double> match_confidence) {
  return db.lock()->execute(
      "UPDATE face_instances SET person_id = ?1, match_confidence = ?2 WHERE id = ?3", person_id,
      match_confidence, face_id);
}

Status set_faces_person(CatalogDb& db, const std::vector<std::int64_t>& face_ids,
                        std::optional<std::int64_t> person_id,
                        std::optional<double> match_confidence) {
  if (face_ids.empty()) return {};
  // Repeats are dropped so that each id is bound once, in one chunk.
  const std::vector<std::int64_t> ids = distinct_sorted(face_ids);
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  // The two values take the first parameters, the ids the rest.
  constexpr std::size_t kValues = 2;
  // Chunks are two ids smaller than the parameter limit, because the person and the confidence are
  // bound in every statement too; full-sized chunks would exceed the limit.
  for (std::span<const std::int64_t> chunk : chunks_of(ids, kMaxBoundParameters - kValues)) {
    // Unnumbered marks after ?2 are numbered 3, 4, ...
    Result<Statement> update = connection->prepare(
        fmt::format("UPDATE face_instances SET person_id = ?1, match_confidence = ?2 WHERE id IN "
                    "({})",
                    placeholders(chunk.size())));
    if (!update) return fail(std::move(update.error()));
    if (Status bound = update->bind_all(person_id, match_confidence); !bound) return bound;
    // SQLite numbers parameters from 1, so the ids start at 3: a chunk of three ids is bound to
    // parameters 3, 4 and 5.
    for (std::size_t k = 0; k < chunk.size(); ++k) {
      if (Status bound = update->bind(static_cast<int>(kValues + 1 + k), chunk[k]); !bound) {
        return bound;
      }
    }
    // Returning here skips the commit, so chunks already updated are undone together with the one
    // that failed.
    if (Status done = update->run(); !done) return done;
  }
  return transaction->commit();
}

Result<std::vector<std::string>> remove_face_rows(CatalogDb& db,
                                                  const std::vector<std::int64_t>& face_ids) {
  std::vector<std::string> previews;
  if (face_ids.empty()) return previews;
  const std::vector<std::int64_t> ids = distinct_sorted(face_ids);
  // The chunks are views into `ids`, which must stay alive and unchanged; they are walked twice,
  // once to read and once to delete.
  const auto chunks = chunks_of(ids);
  {
    auto connection = db.lock();
    Result<Transaction> transaction = Transaction::begin(*connection);
    if (!transaction) return fail(std::move(transaction.error()));
    std::vector<std::int64_t> media_ids;
    // Everything needed from the rows is read before the first delete: the items to recount and
    // the preview paths are stored nowhere else. Ids that name no row yield nothing here and
    // delete nothing below.
    for (std::span<const std::int64_t> chunk : chunks) {
      Result<Statement> select = prepare_with_list(
          *connection,
          fmt::format("SELECT media_item_id, face_preview_path FROM face_instances WHERE id "
                      "IN ({})",
                      placeholders(chunk.size())),
          chunk);
      if (!select) return fail(std::move(select.error()));
      Result<std::vector<std::pair<std::int64_t, std::optional<std::string>>>> rows = collect_rows(
          *select,
          [](const Statement& row) -> Result<std::pair<std::int64_t, std::optional<std::string>>> {
            std::pair<std::int64_t, std::optional<std::string>> value;
            ColumnReader r(row);
            r.read(value.first, &Statement::column_int);
            r.read(value.second, &Statement::column_optional_text);
            return r.finish(std::move(value));
          });
      if (!rows) return fail(std::move(rows.error()));
      for (auto& [media_id, preview] : *rows) {
        // One entry per face, so an item that loses three faces appears three times; the list is
        // made distinct before the recount.
        media_ids.push_back(media_id);
        if (preview) previews.push_back(std::move(*preview));
      }
    }
    for (std::span<const std::int64_t> chunk : chunks) {
      Result<Statement> remove = prepare_with_list(
          *connection,
          fmt::format("DELETE FROM face_instances WHERE id IN ({})", placeholders(chunk.size())),
          chunk);
      if (!remove) return fail(std::move(remove.error()));
      if (Status done = remove->run(); !done) return fail(std::move(done.error()));
    }
    if (Status counted = recount_faces(*connection, distinct_sorted(std::move(media_ids)));
        !counted) {
      return fail(std::move(counted.error()));
    }
    // Run after the deletes so that only surviving faces count. If faces 4 and 5 share a file,
    // removing 4 alone does not return it, while removing both does.
    Result<std::vector<std::string>> unshared =
        previews_no_face_names(*connection, std::move(previews));
    if (!unshared) return fail(std::move(unshared.error()));
    previews = std::move(*unshared);
    if (Status committed = transaction->commit(); !committed) {
      return fail(std::move(committed.error()));
    }
  }
  return previews;
}

Status delete_face_instances(CatalogDb& db, const std::vector<std::int64_t>& face_ids,
                             const std::filesystem::path& face_preview_dir) {
  // The lock and the transaction end inside this call, so files are removed only after the
  // deletion is committed, and a failed deletion touches none.
  Result<std::vector<std::string>> previews = remove_face_rows(db, face_ids);
  if (!previews) return fail(std::move(previews.error()));
  remove_face_previews(*previews, face_preview_dir);
  return {};
}

Status delete_faces_of_media(CatalogDb& db, std::int64_t media_item_id,
                             const std::filesystem::path& face_preview_dir) {
  // The files must go first, since the rows are what names them. If this step fails the rows stay,
  // and the call can be repeated.
  if (Status removed = delete_face_preview_files(db, media_item_id, face_preview_dir); !removed) {
    return removed;
  }
  return db.lock()->execute("DELETE FROM face_instances WHERE media_item_id = ?1", media_item_id);
}

}  // namespace sorvi::db
