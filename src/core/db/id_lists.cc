/*
 * Builds the parameter marks for an SQL list: 3 gives "?,?,?", 0 an empty string.
 */
#include "core/db/id_lists.h"

namespace sorvi::db {

std::string placeholders(std::size_t count) {
  std::string marks;
  marks.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) marks += i ? ",?" : "?";
  return marks;
}

}  // namespace sorvi::db
