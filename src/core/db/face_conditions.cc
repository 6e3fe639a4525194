#include "core/db/face_conditions.h"

#include <fmt/format.h>

#include "core/db_engine/migration_step.h"
#include "core/db/schema.h"

namespace sorvi::db {
namespace {

// 1 when the box text `box` lies outside a picture of `width` x `height` (less than
// half of its area inside), else 0; a face not found again stays hidden. The CASE steps
// make sure no JSON function meets a text that is no JSON: those would fail the
// statement, and with it the write that changed a picture's size.
std::string outside_picture_sql(std::string_view box, std::string_view width,
                                std::string_view height) {
  const auto part = [&](int index) { return fmt::format("json_extract({}, '$[{}]')", box, index); };
  const auto number = [&](int index) {
    return fmt::format("json_type({}, '$[{}]') IN ('integer', 'real')", box, index);
  };
  const std::string x = part(0), y = part(1), w = part(2), h = part(3);
  return fmt::format(
      "(CASE WHEN outside_picture = {hidden} THEN {hidden} "
      "WHEN {width} IS NULL OR {height} IS NULL OR {width} <= 0 OR {height} <= 0 THEN 0 "
      "WHEN {box} IS NULL OR NOT json_valid({box}) THEN 0 "
      "WHEN NOT ({n0} AND {n1} AND {n2} AND {n3}) THEN 0 "
      "WHEN max(0, min({x} + {w}, {width}) - max({x}, 0)) * "
      "max(0, min({y} + {h}, {height}) - max({y}, 0)) * 2 < {w} * {h} THEN 1 ELSE 0 END)",
      fmt::arg("hidden", kNotFoundAgain), fmt::arg("width", width), fmt::arg("height", height),
      fmt::arg("box", box),
      fmt::arg("n0", number(0)), fmt::arg("n1", number(1)), fmt::arg("n2", number(2)),
      fmt::arg("n3", number(3)), fmt::arg("x", x), fmt::arg("y", y), fmt::arg("w", w),
      fmt::arg("h", h));
}

// The face_count of media item `id` (an SQL expression) from its placed faces, unless
// it is unknown: faces not yet looked for stay so.
std::string recount_sql(std::string_view id) {
  return fmt::format(
      "UPDATE media_items SET face_count = {} WHERE id = {} AND face_count IS NOT NULL",
      kPlacedFaceCountSql, id);
}

}  // namespace

std::string picture_key_sql(std::string_view alias) {
  return fmt::format("printf('%s x %s %s', {0}.width, {0}.height, {0}.phash)", alias);
}

std::string placed_face_sql(std::string_view alias) {
  if (alias.empty()) return std::string(kPlacedFaceSql);
  return fmt::format("{}.{}", alias, kPlacedFaceSql);
}

std::string sure_face_sql(std::string_view alias, int parameter) {
  const std::string column =
      alias.empty() ? "detection_score" : fmt::format("{}.detection_score", alias);
  return fmt::format("({0} IS NULL OR {0} >= ?{1})", column, parameter);
}

Status place_faces_of_media(Connection& connection, std::int64_t media_item_id) {
  static const std::string place = fmt::format(
      "UPDATE face_instances SET outside_picture = {} WHERE media_item_id = ?1",
      outside_picture_sql("bbox_json", "(SELECT width FROM media_items WHERE id = ?1)",
                          "(SELECT height FROM media_items WHERE id = ?1)"));
  return connection.execute(place, media_item_id);
}

Status keep_faces_placed(Connection& connection) {
  Result<bool> table = has_column(connection, "face_instances", "id");
  if (!table) return fail(std::move(table.error()));
  // A file whose tables a newer build made has them; one without the table has no faces.
  if (!*table) return {};
  if (Status added = add_column_if_missing(connection, "face_instances", "detection_score", "REAL");
      !added) {
    return added;
  }
  // The column and the first placing in one step, so an open that finds the column
  // never skips the placing.
  const std::string placing[] = {
      fmt::format("UPDATE face_instances SET outside_picture = 1 WHERE {} = 1",
                  outside_picture_sql(
                      "bbox_json", "(SELECT width FROM media_items m WHERE m.id = media_item_id)",
                      "(SELECT height FROM media_items m WHERE m.id = media_item_id)")),
      fmt::format("UPDATE media_items SET face_count = {} WHERE face_count IS NOT NULL AND id IN "
                  "(SELECT media_item_id FROM face_instances WHERE outside_picture = 1)",
                  kPlacedFaceCountSql),
  };
  if (Status added = add_column_if_missing(connection, "face_instances", "outside_picture",
                                           "INTEGER NOT NULL DEFAULT 0", placing);
      !added) {
    return added;
  }
  // The people screens count the placed faces, the unnamed sure ones among them, at
  // every visit: from this index, not from the rows with their embeddings (about a
  // second at a million faces, against a few hundredths).
  Status indexed = connection.exec(
      "CREATE INDEX IF NOT EXISTS idx_face_instances_placed ON face_instances(person_id, "
      "detection_score) WHERE outside_picture = 0");
  if (!indexed) return indexed;
  // Only a change of size moves the picture's edges; a scan writing the same size again
  // leaves the faces alone.
  const std::string trigger = fmt::format(
      "CREATE TRIGGER faces_follow_picture_size AFTER UPDATE OF width, height ON "
      "media_items WHEN OLD.width IS NOT NEW.width OR OLD.height IS NOT NEW.height BEGIN "
      "UPDATE face_instances SET outside_picture = {} WHERE media_item_id = NEW.id; {}; END",
      outside_picture_sql("bbox_json", "NEW.width", "NEW.height"), recount_sql("NEW.id"));
  return migration_step(
      connection,
      [&](Connection& c) -> Result<bool> {
        Result<Statement> stored = c.query(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = "
            "'faces_follow_picture_size'");
        if (!stored) return fail(std::move(stored.error()));
        Result<bool> found = stored->step();
        if (!found) return fail(std::move(found.error()));
        return !*found || stored->column_text(0).value_or("") != trigger;
      },
      [&](Connection& c) -> Status {
        Status dropped = c.exec("DROP TRIGGER IF EXISTS faces_follow_picture_size");
        if (!dropped) return dropped;
        return c.exec(trigger);
      });
}

Status record_pictures_looked_at_for_faces(Connection& connection) {
  Result<bool> faces = has_column(connection, "face_instances", "picture_key");
  if (!faces) return fail(std::move(faces.error()));
  // The column and its keys in one step, so an open that finds the column never skips
  // the keys.
  const std::string now = picture_key_sql("media_items");
  const std::string earlier =
      *faces ? fmt::format("(SELECT f.picture_key FROM face_instances f WHERE f.media_item_id = "
                           "media_items.id AND f.picture_key IS NOT NULL AND f.picture_key != {} "
                           "LIMIT 1)",
                           now)
             : std::string("NULL");
  const std::string keys[] = {
      fmt::format("UPDATE media_items SET faces_picture_key = COALESCE({}, {}) WHERE face_count "
                  "IS NOT NULL",
                  earlier, now)};
  return add_column_if_missing(connection, "media_items", "faces_picture_key", "TEXT", keys);
}

}  // namespace sorvi::db
