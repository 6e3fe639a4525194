#include "core/db/face_queries.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "core/db/face_box.h"
#include "core/db/face_conditions.h"
#include "core/db/face_embedding_stamps.h"
#include "core/db/face_match_state.h"
#include "core/db_engine/id_lists.h"
#include "core/db/record_rows.h"

namespace sorvi::db {

namespace {

constexpr std::string_view kFaceRecordHead =
    "SELECT f.id, f.media_item_id, f.bbox_json, f.person_id, p.display_name, "
    "f.match_confidence, f.face_preview_path, f.source_frame_secs FROM face_instances f "
    "LEFT JOIN people p ON p.id = f.person_id";

// The largest of the faces offered in turn: a face beats the one kept when its area is
// larger by more than 1e-6, or within 1e-6 of it and its id lower. The areas within
// 1e-6 are not sorted but folded, so the order the faces come in is part of the pick:
// ascending id.
class LargestFacePick {
 public:
  // A face of `area`; `face` is called (to copy its texts) only when it is kept.
  template <class Read>
  void offer(std::int64_t id, float area, Read&& face) {
    constexpr float kTie = 1e-6f;
    if (!best_ || area > area_ + kTie || (std::fabs(area - area_) <= kTie && id < best_->id)) {
      best_ = face();
      area_ = area;
    }
  }
  std::optional<LargestFace>& best() { return best_; }

 private:
  std::optional<LargestFace> best_;
  float area_ = 0;
};

// The columns of a face row a pick reads (id, media item id when `with_media`,
// bbox_json, face_preview_path from column `first` on), as views that hold until the
// statement steps; a column of another type fails the row.
struct FaceColumns {
  std::int64_t id = 0;
  std::optional<std::int64_t> media_item_id;
  std::string_view bbox_json;
  std::optional<std::string_view> face_preview_path;

  static Result<FaceColumns> read(const Statement& row, int first, bool with_media) {
    FaceColumns face;
    Result<std::int64_t> id = row.column_int(first);
    if (!id) return fail(std::move(id.error()));
    face.id = *id;
    int next = first + 1;
    if (with_media) {
      Result<std::optional<std::int64_t>> media = row.column_optional_int(next++);
      if (!media) return fail(std::move(media.error()));
      face.media_item_id = *media;
    }
    Result<std::string_view> bbox = row.column_text_view(next++);
    if (!bbox) return fail(std::move(bbox.error()));
    face.bbox_json = *bbox;
    if (row.column_type(next) != Statement::Type::kNull) {
      Result<std::string_view> preview = row.column_text_view(next);
      if (!preview) return fail(std::move(preview.error()));
      face.face_preview_path = *preview;
    }
    return face;
  }

  LargestFace copy() const {
    return LargestFace{id, media_item_id, std::string(bbox_json),
                       face_preview_path ? std::optional<std::string>(*face_preview_path)
                                         : std::nullopt};
  }
};

// Walks the rows (in ascending id) and keeps the largest face; `with_media` reads the
// media item id from the second column.
Result<std::optional<LargestFace>> largest_face(Statement& statement, bool with_media) {
  LargestFacePick pick;
  for (;;) {
    Result<bool> row = statement.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return std::move(pick.best());
    Result<FaceColumns> face = FaceColumns::read(statement, 0, with_media);
    if (!face) return fail(std::move(face.error()));
    pick.offer(face->id, face_area(face->bbox_json), [&] { return face->copy(); });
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

// The columns of an unassigned face row from column `first` on (id, media_item_id,
// bbox_json, face_preview_path, embedding_stamp), checked as list_unassigned_faces checks
// them.
Result<UnassignedFaceView> unassigned_face_view(const Statement& row, int first) {
  UnassignedFaceView face;
  Result<std::int64_t> id = row.column_int(first);
  if (!id) return fail(std::move(id.error()));
  face.id = *id;
  Result<std::int64_t> media = row.column_int(first + 1);
  if (!media) return fail(std::move(media.error()));
  face.media_item_id = *media;
  Result<std::string_view> bbox = row.column_text_view(first + 2);
  if (!bbox) return fail(std::move(bbox.error()));
  face.bbox_json = *bbox;
  if (row.column_type(first + 3) != Statement::Type::kNull) {
    Result<std::string_view> preview = row.column_text_view(first + 3);
    if (!preview) return fail(std::move(preview.error()));
    face.face_preview_path = *preview;
  }
  Result<std::optional<std::int64_t>> stamp = row.column_optional_int(first + 4);
  if (!stamp) return fail(std::move(stamp.error()));
  face.embedding_stamp = *stamp;
  return face;
}

// Folds the faces of `select`'s rows (person_id, id, media_item_id, bbox_json,
// face_preview_path, and for the faces of no one embedding_stamp) into each person's largest
// face and items, and hands the first `limit` faces of no one (all for a negative limit)
// to `unassigned`, when given.
Result<PeopleFaces> fold_faces(Statement& select, std::int64_t limit,
                               const std::function<void(const UnassignedFaceView&)>* unassigned) {
  struct Person {
    LargestFacePick pick;
    std::vector<std::int64_t> media;
  };
  std::map<std::int64_t, Person> people;
  for (;;) {
    Result<bool> row = select.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    if (select.column_type(0) == Statement::Type::kNull) {
      if (!unassigned || limit == 0) continue;
      Result<UnassignedFaceView> face = unassigned_face_view(select, 1);
      if (!face) return fail(std::move(face.error()));
      (*unassigned)(*face);
      if (limit > 0) --limit;
      continue;
    }
    Result<std::int64_t> person = select.column_int(0);
    if (!person) return fail(std::move(person.error()));
    Result<FaceColumns> face = FaceColumns::read(select, 1, true);
    if (!face) return fail(std::move(face.error()));
    Person& of = people[*person];
    of.pick.offer(face->id, face_area(face->bbox_json), [&] { return face->copy(); });
    if (face->media_item_id) of.media.push_back(*face->media_item_id);
  }
  PeopleFaces out;
  for (auto& [id, person] : people) {
    out.largest.emplace_hint(out.largest.end(), id, std::move(*person.pick.best()));
    std::vector<std::int64_t> media = distinct_sorted(std::move(person.media));
    out.media.emplace_hint(out.media.end(), id, std::move(media));
  }
  return out;
}

// Every placed face in id order, from the index that holds what the tiles read: a
// person's faces lie all over the table, and reading them person by person through their
// index reads a page for nearly every face, several times the pages of the table at a
// million items; the faces of no one lie all over it too. The table itself, embeddings
// and all, is ten times the index.
const std::string& every_face_in_id_order() {
  static const std::string from = fmt::format("FROM face_instances INDEXED BY {}", kFaceTilesIndex);
  return from;
}

Result<std::map<std::int64_t, LargestFace>> largest_face_of_each_person(CatalogDb& db) {
  static const std::string sql = fmt::format(
      "SELECT person_id, id, media_item_id, bbox_json, face_preview_path {} WHERE person_id IS "
      "NOT NULL AND {} ORDER BY id",
      every_face_in_id_order(), kPlacedFaceSql);
  auto connection = db.lock();
  Result<Statement> select = connection->query(sql);
  if (!select) return fail(std::move(select.error()));
  Result<PeopleFaces> faces = fold_faces(*select, 0, nullptr);
  if (!faces) return fail(std::move(faces.error()));
  return std::move(faces->largest);
}

std::string_view people_faces_sql() {
  static const std::string sql = fmt::format(
      "SELECT person_id, id, media_item_id, bbox_json, face_preview_path, embedding_stamp {} "
      "WHERE {} AND (person_id IS NOT NULL OR {}) ORDER BY id",
      every_face_in_id_order(), kPlacedFaceSql, sure_face_sql("", 1));
  return sql;
}

Result<PeopleFaces> largest_faces_and_unassigned(
    CatalogDb& db, std::int64_t limit, double min_detection_score,
    const std::function<void(const UnassignedFaceView&)>& unassigned) {
  auto connection = db.lock();
  Result<Statement> select = connection->query(people_faces_sql(), min_detection_score);
  if (!select) return fail(std::move(select.error()));
  return fold_faces(*select, limit, &unassigned);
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
      "SELECT id, media_item_id, bbox_json, embedding, face_preview_path, embedding_stamp FROM "
      "face_instances WHERE person_id IS NULL AND id > ?2 AND {} AND {} ORDER BY id LIMIT ?1",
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
    r.read(face.embedding_stamp, &Statement::column_optional_int);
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
