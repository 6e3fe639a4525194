/*
 * Builds the texts through which a list of values reaches a statement: parameter marks or one JSON
 * array.
 */
#include "core/db_engine/id_lists.h"

#include "base/json_writer.h"

namespace sorvi::db {

std::string placeholders(std::size_t count) {
  std::string marks;
  marks.reserve(count * 2);
  // A count of 3 gives "?,?,?", and 0 gives empty text.
  for (std::size_t i = 0; i < count; ++i) marks += i ? ",?" : "?";
  return marks;
}

std::string json_id_array(std::span<const std::int64_t> ids) {
  std::string json;
  JsonWriter writer(json);
  writer.begin_array();
  for (std::int64_t id : ids) writer.integer(id);
  writer.end_array();
  return json;
}

}  // namespace sorvi::db
