#include "core/db/face_embedding_stamps.h"

#include <string>

#include <fmt/format.h>

#include "core/db/face_conditions.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db_engine/migration_step.h"

namespace sorvi::db {
namespace {

// Whether `column` holds a vector, as embedding_dimension decides it: a blob of half
// floats behind their tag, or of whole floats.
std::string holds_vector_sql(std::string_view column) {
  return fmt::format(
      "(typeof({0}) = 'blob' AND (length({0}) % 4 = 0 OR (length({0}) % 2 = 1 AND "
      "substr({0}, 1, 1) = x'{1:02x}')))",
      column, kHalfEmbeddingTag);
}

// A new stamp for `column`'s bytes.
std::string new_stamp_sql(std::string_view column) {
  return fmt::format("CASE WHEN {} THEN random() | 1 ELSE 0 END", holds_vector_sql(column));
}

}  // namespace

Status stamp_face_embeddings(Connection& connection) {
  for (const std::string_view column : {"outside_picture", "detection_score", "embedding"}) {
    Result<bool> present = has_column(connection, "face_instances", column);
    if (!present) return fail(std::move(present.error()));
    if (!*present) return {};
  }
  const std::string marks[] = {
      fmt::format("UPDATE face_instances SET embedding_stamp = 0 WHERE NOT {}",
                  holds_vector_sql("embedding"))};
  Status added =
      add_column_if_missing(connection, "face_instances", "embedding_stamp", "INTEGER", marks);
  if (!added) return added;
  // A stamp given with a new row (a restored face's) stands when it fits the bytes.
  // Writing the same bytes again keeps the stamp: the face is as it was grouped.
  return connection.exec(fmt::format(R"sql(
CREATE TRIGGER IF NOT EXISTS face_embedding_stamped AFTER INSERT ON face_instances
  WHEN NEW.embedding_stamp IS NULL OR NEW.embedding_stamp = 0 OR NOT {0}
  BEGIN UPDATE face_instances SET embedding_stamp = {1} WHERE id = NEW.id; END;
CREATE TRIGGER IF NOT EXISTS face_embedding_restamped AFTER UPDATE OF embedding ON face_instances
  WHEN NEW.embedding IS NOT OLD.embedding
  BEGIN UPDATE face_instances SET embedding_stamp = {1} WHERE id = NEW.id; END;
CREATE INDEX IF NOT EXISTS {2} ON face_instances(id, person_id, detection_score, media_item_id,
  embedding_stamp, bbox_json, face_preview_path, outside_picture) WHERE {3};
)sql",
                                     holds_vector_sql("NEW.embedding"),
                                     new_stamp_sql("NEW.embedding"), kFaceTilesIndex,
                                     kPlacedFaceSql));
}

}  // namespace sorvi::db
