/*
 * Ranks the people who share media items with a given person by joining face_instances to itself
 * on the media item. fi1 runs over the given person's faces and fi2 over the other assigned faces
 * in the same items. The database groups, counts and cuts the list, and co_occurring_row turns
 * each row into a record.
 */
#include "core/db/people_cooccurrence.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/db/face_conditions.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

Result<CoOccurringPerson> co_occurring_row(const Statement& row) {
  CoOccurringPerson person;
  ColumnReader r(row);
  r.read(person.person_id, &Statement::column_int);
  r.read(person.display_name, &Statement::column_text);
  r.read(person.shared_media_count, &Statement::column_int);
  return r.finish(std::move(person));
}

}  // namespace

Result<std::vector<CoOccurringPerson>> co_occurring_people(CatalogDb& db, std::int64_t person_id,
                                                           std::int64_t limit) {
  // The join gives a row for each pair of faces: two faces of one person and three of another in
  // one item make six rows, which DISTINCT counts as 1.
  static const std::string sql = fmt::format(
      "SELECT fi2.person_id, p.display_name, COUNT(DISTINCT fi2.media_item_id) AS n\n"
      "FROM face_instances fi1\n"
      "JOIN face_instances fi2 ON fi1.media_item_id = fi2.media_item_id\n"
      "AND fi2.person_id IS NOT NULL\n"
      "AND fi2.person_id != fi1.person_id\n"
      "AND {}\n"
      "JOIN people p ON p.id = fi2.person_id\n"
      "WHERE fi1.person_id = ?1 AND {}\n"
      "GROUP BY fi2.person_id\n"
      "ORDER BY n DESC\n"
      "LIMIT ?2",
      placed_face_sql("fi2"), placed_face_sql("fi1"));
  auto connection = db.lock();
  // A limit of 0 becomes 1 and 200 becomes 50; unclamped, a negative LIMIT would mean no limit to
  // SQLite.
  Result<Statement> select =
      connection->query(sql, person_id, std::clamp<std::int64_t>(limit, 1, 50));
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, co_occurring_row);
}

}  // namespace sorvi::db
