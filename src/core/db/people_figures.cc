/*
 * Gathers three counts into one PeopleFigures. The unnamed faces come from count_unassigned_faces
 * with the detection score from the settings, the other two from statements built here and run
 * through count. The first failing count ends the call with its error, so partly filled figures
 * are not returned.
 */
#include "core/db/people_figures.h"

#include <fmt/format.h>

#include "core/db/face_conditions.h"
#include "core/db/face_queries.h"
#include "core/db/media_filter_sql.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"
#include "core/db/settings.h"

namespace sorvi::db {

namespace {

Result<std::int64_t> count(Connection& connection, const BuiltQuery& query) {
  Result<Statement> statement = prepare_query(connection, query);
  if (!statement) return fail(std::move(statement.error()));
  Result<std::optional<std::int64_t>> value = first_row(*statement, int_row);
  if (!value) return fail(std::move(value.error()));
  return value->value_or(0);
}

}  // namespace

Result<PeopleFigures> people_figures(CatalogDb& db, const MediaFilter& filter) {
  FilterSql conditions = build_media_filter_sql(filter, 1);
  // The filter's text directly follows the face_count condition, so it must be empty or bring its
  // own leading AND.
  const BuiltQuery with_faces{
      fmt::format("SELECT COUNT(*) FROM media_items WHERE face_count > 0{}", conditions.sql),
      std::move(conditions.values)};
  const double min_detection_score = load_settings(db).face_min_detection_score;
  const BuiltQuery faces{fmt::format("SELECT COUNT(*) FROM face_instances WHERE {}", kPlacedFaceSql),
                         {}};
  PeopleFigures figures;
  // The faces that wait to be grouped and named: unsure ones never are.
  Result<std::int64_t> unnamed = count_unassigned_faces(db, min_detection_score);
  if (!unnamed) return fail(std::move(unnamed.error()));
  figures.unnamed_face_count = *unnamed;
  // Taken only now, after the calls above that are given the CatalogDb itself. The two counts
  // below share this one hold.
  auto connection = db.lock();
  // Each query is paired with the field its count goes to.
  for (auto [query, out] :
       {std::pair{faces, &figures.face_count}, std::pair{with_faces, &figures.photos_with_faces}}) {
    Result<std::int64_t> value = count(*connection, query);
    if (!value) return fail(std::move(value.error()));
    *out = *value;
  }
  return figures;
}

}  // namespace sorvi::db
