#include "core/db/face_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/db/face_box.h"
#include "core/db/face_conditions.h"
#include "core/db/face_match_state.h"
#include "core/db_engine/id_lists.h"
#include "core/db/record_rows.h"

namespace sorvi::db {

namespace {

constexpr std::string_view kFaceRecordHead =
    "SELECT f.id, f.media_item_id, f.bbox_json, f.person_id, p.display_name, "
    "f.match_confidence, f.face_preview_path, f.source_frame_secs FROM face_instances f "
    "LEFT JOIN people p ON p.id = f.person_id";

// Walks the rows and keeps the largest face; `with_media` reads the media item id from
// the second column.
Result<std::optional<LargestFace>> largest_face(Statement& statement, bool with_media) {
  constexpr float kTie = 1e-6f;
  std::optional<LargestFace> best;
  float best_area = 0;
  for (;;) {
    Result<bool> row = statement.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return best;
    LargestFace face;
    ColumnReader r(statement);
    r.read(face.id, &Statement::column_int);
    if (with_media) r.read(face.media_item_id, &Statement::column_optional_int);
    r.read(face.bbox_json, &Statement::column_text);
    r.read(face.face_preview_path, &Statement::column_optional_text);
    Result<LargestFace> read = r.finish(std::move(face));
    if (!read) return fail(std::move(read.error()));
    const float area = face_area(read->bbox_json);
    if (!best || area > best_area + kTie ||
        (std::fabs(area - best_area) <= kTie && read->id < best->id)) {
      best = std::move(*read);
      best_area = area;
    }
  }
}

Result<std::vector<std::pair<std::int64_t, std::string>>> id_blobs(Statement& statement) {
  return collect_rows(statement, id_bytes_row);
}

}  // namespace

Result<std::vector<FaceRecord>> list_faces_for_media(CatalogDb& db, std::int64_t media_item_id) {
  static const std::string sql = fmt::format("{} WHERE f.media_item_id = ?1 AND {} ORDER BY f.id",
                                             kFaceRecordHead, placed_face_sql("f"));
  auto connection = db.lock();
  Result<Statement> select = connection->query(sql, media_item_id);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, face_record_row);
}

Result<std::vector<FaceRecord>> list_faces_for_person(CatalogDb& db, std::int64_t person_id,
                                                      std::int64_t limit) {
  static const std::string sql =
      fmt::format("{} WHERE f.person_id = ?1 AND {} ORDER BY f.id LIMIT ?2", kFaceRecordHead,
                  placed_face_sql("f"));
  auto connection = db.lock();
  Result<Statement> select =
      connection->query(sql, person_id, std::clamp<std::int64_t>(limit, 1, kMaxFacesForPerson));
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, face_record_row);
}

Result<std::vector<FaceRecord>> list_faces_by_ids(CatalogDb& db,
                                                  const std::vector<std::int64_t>& face_ids) {
  if (face_ids.empty()) return std::vector<FaceRecord>();
  const std::vector<std::int64_t> ids = distinct_sorted(face_ids);
  std::vector<FaceRecord> faces;
  auto connection = db.lock();
  // Chunks of ascending ids, each read in ascending id: the whole list stays in order.
  for (std::span<const std::int64_t> chunk : chunks_of(ids)) {
    Result<Statement> select = prepare_with_list(
        *connection,
        fmt::format("{} WHERE f.id IN ({}) AND {} ORDER BY f.id", kFaceRecordHead,
                    placeholders(chunk.size()), placed_face_sql("f")),
        chunk);
    if (!select) return fail(std::move(select.error()));
    Result<std::vector<FaceRecord>> part = collect_rows(*select, face_record_row);
    if (!part) return fail(std::move(part.error()));
    std::move(part->begin(), part->end(), std::back_inserter(faces));
  }
  return faces;
}

Result<std::optional<LargestFace>> list_person_faces_in_media(CatalogDb& db,
                                                              std::int64_t person_id,
                                                              std::int64_t media_item_id) {
  static const std::string sql = fmt::format(
      "SELECT id, bbox_json, face_preview_path FROM face_instances WHERE person_id = ?1 AND "
      "media_item_id = ?2 AND {}",
      kPlacedFaceSql);
  auto connection = db.lock();
  Result<Statement> select = connection->query(sql, person_id, media_item_id);
  if (!select) return fail(std::move(select.error()));
  return largest_face(*select, false);
}

Result<std::optional<LargestFace>> list_faces_of_person(CatalogDb& db, std::int64_t person_id) {
  static const std::string sql = fmt::format(
      "SELECT id, media_item_id, bbox_json, face_preview_path FROM face_instances WHERE "
      "person_id = ?1 AND {} ORDER BY id",
      kPlacedFaceSql);
  auto connection = db.lock();
  Result<Statement> select = connection->query(sql, person_id);
  if (!select) return fail(std::move(select.error()));
  return largest_face(*select, true);
}

Result<std::vector<UnassignedFace>> list_unassigned_faces(CatalogDb& db, std::int64_t limit,
                                                         double min_detection_score) {
  return list_unassigned_faces_after(db, std::numeric_limits<std::int64_t>::min(), limit,
                                     min_detection_score);
}

Result<std::vector<UnassignedFace>> list_unassigned_faces_after(CatalogDb& db,
                                                               std::int64_t after_id,
                                                               std::int64_t limit,
                                                               double min_detection_score) {
  static const std::string sql = fmt::format(
      "SELECT id, media_item_id, bbox_json, embedding, face_preview_path FROM face_instances "
      "WHERE person_id IS NULL AND id > ?2 AND {} AND {} ORDER BY id LIMIT ?1",
      kPlacedFaceSql, sure_face_sql("", 3));
  auto connection = db.lock();
  Result<Statement> select = connection->query(sql, limit, after_id, min_detection_score);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, [](const Statement& row) -> Result<UnassignedFace> {
    UnassignedFace face;
    ColumnReader r(row);
    r.read(face.id, &Statement::column_int);
    r.read(face.media_item_id, &Statement::column_int);
    r.read(face.bbox_json, &Statement::column_text);
    r.read(face.embedding, &Statement::column_blob);
    r.read(face.face_preview_path, &Statement::column_optional_text);
    return r.finish(std::move(face));
  });
}

Result<std::vector<std::pair<std::int64_t, std::string>>> list_confirmed_face_embeddings(
    CatalogDb& db) {
  auto connection = db.lock();
  static const std::string sql =
      fmt::format("SELECT person_id, embedding FROM face_instances WHERE {}", kConfirmedFaceSql);
  Result<Statement> select = connection->query(sql);
  if (!select) return fail(std::move(select.error()));
  return id_blobs(*select);
}

std::string_view unassigned_face_embeddings_sql() {
  static const std::string sql = fmt::format(
      "SELECT id, embedding FROM face_instances WHERE person_id IS NULL AND id > ?2 AND {} AND "
      "{} ORDER BY id LIMIT ?1",
      kPlacedFaceSql, sure_face_sql("", 3));
  return sql;
}

Result<std::vector<std::pair<std::int64_t, std::string>>> list_unassigned_face_embeddings(
    CatalogDb& db, std::int64_t after_id, std::int64_t limit, double min_detection_score) {
  auto connection = db.lock();
  Result<Statement> select =
      connection->query(unassigned_face_embeddings_sql(), limit, after_id, min_detection_score);
  if (!select) return fail(std::move(select.error()));
  return id_blobs(*select);
}

Result<std::int64_t> count_faces_of_media(CatalogDb& db, std::int64_t media_item_id) {
  static const std::string sql = fmt::format(
      "SELECT COUNT(*) FROM face_instances WHERE media_item_id = ?1 AND {}", kPlacedFaceSql);
  auto connection = db.lock();
  Result<Statement> select = connection->query(sql, media_item_id);
  if (!select) return fail(std::move(select.error()));
  Result<std::optional<std::int64_t>> count = first_row(*select, int_row);
  if (!count) return fail(std::move(count.error()));
  return count->value_or(0);
}

Result<std::int64_t> count_unassigned_faces(CatalogDb& db, double min_detection_score) {
  // Counted from their own index: the planner would read every such face's row for its
  // score.
  static const std::string sql = fmt::format(
      "SELECT COUNT(*) FROM face_instances INDEXED BY {} WHERE person_id IS NULL AND {} AND {}",
      kWaitingFacesIndex, kPlacedFaceSql, sure_face_sql("", 1));
  auto connection = db.lock();
  Result<Statement> select = connection->query(sql, min_detection_score);
  if (!select) return fail(std::move(select.error()));
  Result<std::optional<std::int64_t>> count = first_row(*select, int_row);
  if (!count) return fail(std::move(count.error()));
  return count->value_or(0);
}

Result<std::vector<std::int64_t>> photos_whose_picture_changed(
    CatalogDb& db, const std::vector<std::int64_t>& media_item_ids) {
  std::vector<std::int64_t> found;
  if (media_item_ids.empty()) return found;
  const std::vector<std::int64_t> ids = distinct_sorted(media_item_ids);
  auto connection = db.lock();
  for (std::span<const std::int64_t> chunk : chunks_of(ids)) {
    Result<Statement> select = prepare_with_list(
        *connection,
        fmt::format("SELECT m.id FROM media_items m WHERE m.id IN ({}) AND m.media_type = "
                    "'photo' AND m.faces_picture_key IS NOT NULL AND m.faces_picture_key != {} "
                    "ORDER BY m.id",
                    placeholders(chunk.size()), picture_key_sql("m")),
        chunk);
    if (!select) return fail(std::move(select.error()));
    Result<std::vector<std::int64_t>> part = collect_rows(*select, int_row);
    if (!part) return fail(std::move(part.error()));
    found.insert(found.end(), part->begin(), part->end());
  }
  return found;
}

}  // namespace sorvi::db
