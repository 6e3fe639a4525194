/*
 * Moves what a user added from one media row to another and then deletes the first. merge_row_into
 * runs kMergeStatements, then merge_faces, and last remove_media_row; the deletion takes the row's
 * remaining tags and faces with it, so it has to come after all that is carried over. The steps
 * stop at the first error and nothing here begins or rolls back a transaction, so the caller's
 * transaction must undo the steps already done.
 */
#include "core/db/row_merge.h"

#include <fmt/format.h>

#include <optional>

#include "core/db/face_box.h"
#include "core/db/face_conditions.h"
#include "core/db/faces_found_again.h"
#include "core/db/record_rows.h"

namespace sorvi::db {

namespace {

// Row ?1 gives row ?2 what it holds of the user's, but its faces; in this order.
constexpr std::string_view kMergeStatements[] = {
    "INSERT INTO tags (media_id, tag_key, tag_value, source, confidence) SELECT ?2, t.tag_key, "
    "t.tag_value, t.source, t.confidence FROM tags t WHERE t.media_id = ?1 AND NOT EXISTS "
    "(SELECT 1 FROM tags u WHERE u.media_id = ?2 AND u.tag_key IS t.tag_key AND u.tag_value IS "
    "t.tag_value)",
    // Every value on the right is the row's as it was before this statement.
    "UPDATE media_items SET is_protected = MAX(COALESCE(is_protected, 0), (SELECT "
    "COALESCE(is_protected, 0) FROM media_items WHERE id = ?1)), curation_label = "
    "COALESCE(curation_label, (SELECT curation_label FROM media_items WHERE id = ?1)), "
    "cleanup_reviewed_at = COALESCE(cleanup_reviewed_at, (SELECT cleanup_reviewed_at FROM "
    "media_items WHERE id = ?1)), capture_kind = CASE WHEN capture_kind_by_hand = 0 AND (SELECT "
    "capture_kind_by_hand FROM media_items WHERE id = ?1) = 1 THEN (SELECT capture_kind FROM "
    "media_items WHERE id = ?1) ELSE capture_kind END, capture_kind_by_hand = "
    "MAX(capture_kind_by_hand, (SELECT capture_kind_by_hand FROM media_items WHERE id = ?1)) "
    "WHERE id = ?2",
    "INSERT OR IGNORE INTO media_people (media_item_id, person_id, created_at) SELECT ?2, "
    "person_id, created_at FROM media_people WHERE media_item_id = ?1",
    "UPDATE people SET cover_media_item_id = ?2 WHERE cover_media_item_id = ?1",
    "UPDATE memory_bucket_covers SET cover_media_id = ?2 WHERE cover_media_id = ?1",
};

// box is empty when the stored text gives fewer than four numbers; person is empty for an unnamed
// face.
struct StoredFace {
  std::int64_t id = 0;
  std::optional<FaceBox> box;
  std::optional<std::int64_t> person;
  std::optional<double> confidence;
};

// The faces of a row: its named ones only, or every face it shows (a face not found
// again in a changed picture is hidden, and covers no box).
Result<std::vector<StoredFace>> faces_of(Connection& connection, std::int64_t media_id,
                                         bool named_only) {
  // A named face of the row being removed is taken even when hidden, whereas a hidden face of the
  // other row is left out and so cannot keep a named face from moving over.
  Result<Statement> select = connection.query(
      fmt::format("SELECT id, bbox_json, person_id, match_confidence FROM face_instances WHERE "
                  "media_item_id = ?1 AND {} ORDER BY id",
                  named_only ? "person_id IS NOT NULL"
                             : fmt::format("outside_picture <> {}", kNotFoundAgain)),
      media_id);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, [](const Statement& row) -> Result<StoredFace> {
    StoredFace face;
    std::string box;
    ColumnReader columns(row);
    columns.read(face.id, &Statement::column_int);
    columns.read(box, &Statement::column_text);
    columns.read(face.person, &Statement::column_optional_int);
    columns.read(face.confidence, &Statement::column_optional_real);
    const std::vector<float> parsed = parse_bbox(box);
    if (parsed.size() >= 4) face.box = FaceBox{parsed[0], parsed[1], parsed[2], parsed[3]};
    return columns.finish(std::move(face));
  });
}

// The named faces of `from` that name a box of `into` no face of it covers, or name an
// unnamed face of `into` over the same box.
Status merge_faces(Connection& connection, std::int64_t from, std::int64_t into) {
  Result<std::vector<StoredFace>> theirs = faces_of(connection, into, false);
  if (!theirs) return fail(std::move(theirs.error()));
  Result<std::vector<StoredFace>> named = faces_of(connection, from, true);
  if (!named) return fail(std::move(named.error()));
  for (const StoredFace& face : *named) {
    StoredFace* over = nullptr;
    // Starting at the threshold makes it the least overlap that counts, and >= lets a later face
    // win a tie. If 0.7 and 0.8 both reach it, the face at 0.8 is chosen.
    double best = kSameFaceOverlap;
    for (StoredFace& there : *theirs) {
      // Without a box on both sides there is nothing to compare, so a named face that has none
      // moves across as it is.
      if (!face.box || !there.box) continue;
      const double overlap = box_overlap(*face.box, *there.box);
      if (overlap >= best) {
        best = overlap;
        over = &there;
      }
    }
    if (over == nullptr) {
      Status moved =
          connection.execute("UPDATE face_instances SET media_item_id = ?2 WHERE id = ?1",
                             face.id, into);
      if (!moved) return moved;
      // Later named faces are compared with this one too: a second one over the same box finds it
      // already named and stays behind. Growing the vector can move its elements, but over is null
      // here and is set afresh for each face.
      theirs->push_back(face);
    } else if (!over->person) {
      Status named_there = connection.execute(
          "UPDATE face_instances SET person_id = ?2, match_confidence = ?3 WHERE id = ?1",
          over->id, *face.person, face.confidence);
      if (!named_there) return named_there;
      // Keeps the copy in step with the table, so that a further named face over this box does not
      // replace the name just given.
      over->person = face.person;
    }
  }
  if (Status placed = place_faces_of_media(connection, into); !placed) return placed;
  // Counted after the faces have moved; a face_count that is NULL stays NULL.
  return connection.execute(
      fmt::format("UPDATE media_items SET face_count = {} WHERE id = ?1 AND face_count IS NOT NULL",
                  kPlacedFaceCountSql),
      into);
}

}  // namespace

Status merge_row_into(Connection& connection, std::int64_t from, std::int64_t into,
                      std::vector<std::string>& previews) {
  // A label or review time that the row into has is kept, but protection takes the greater: 1 on
  // from and NULL on into give MAX(0, 1) = 1.
  for (const std::string_view statement : kMergeStatements) {
    if (Status done = connection.execute(statement, from, into); !done) return done;
  }
  if (Status faces = merge_faces(connection, from, into); !faces) return faces;
  return remove_media_row(connection, from, previews);
}

Status remove_media_row(Connection& connection, std::int64_t id,
                        std::vector<std::string>& previews) {
  // The paths are read before the deletes, since the faces go with the row; a face moved by
  // merge_faces belongs to the other row by now and is not listed.
  Result<Statement> faces = connection.query(
      "SELECT face_preview_path FROM face_instances WHERE media_item_id = ?1 AND "
      "face_preview_path IS NOT NULL",
      id);
  if (!faces) return fail(std::move(faces.error()));
  Result<std::vector<std::string>> paths = collect_rows(*faces, text_row);
  if (!paths) return fail(std::move(paths.error()));
  // Tags first: their reference to the row has no delete action.
  if (Status done = connection.execute("DELETE FROM tags WHERE media_id = ?1", id); !done) {
    return done;
  }
  if (Status done = connection.execute("DELETE FROM media_items WHERE id = ?1", id); !done) {
    return done;
  }
  // Appended only once both deletes have succeeded, so a failure leaves previews as it was.
  previews.insert(previews.end(), paths->begin(), paths->end());
  return {};
}

}  // namespace sorvi::db
