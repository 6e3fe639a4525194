/*
 * Turns the current row of a statement into a record through a ColumnReader, which moves one
 * column on with each read unless seek places it. The caller's SELECT must therefore list its
 * columns in the order of the reads, as list_recipe_runs does for recipe_run_row. A read that
 * fails is reported by finish, which gives back either the filled record or the error.
 */
#include "core/db/record_rows.h"

#include "core/db/face_box.h"

namespace sorvi::db {

Result<RecipeRun> recipe_run_row(const Statement& row) {
  RecipeRun run;
  ColumnReader r(row);
  r.read(run.id, &Statement::column_int);
  r.read(run.recipe_id, &Statement::column_text);
  r.read(run.started_at, &Statement::column_int);
  r.read(run.finished_at, &Statement::column_optional_int);
  r.read_flag(run.ok);
  r.read(run.detail, &Statement::column_optional_text);
  r.read(run.affected_count, &Statement::column_int);
  return r.finish(std::move(run));
}

Result<CalendarDayCount> calendar_day_row(const Statement& row) {
  CalendarDayCount day;
  ColumnReader r(row);
  r.read(day.date, &Statement::column_text);
  r.read(day.count, &Statement::column_int);
  return r.finish(std::move(day));
}

Result<FaceRecord> face_record_row(const Statement& row) {
  FaceRecord face;
  ColumnReader r(row);
  // The box is read first, from column 2; the reader then goes back to 0 for the two ids and on to
  // 3, past the box it has already taken.
  r.seek(2);
  std::string bbox_json;
  r.read(bbox_json, &Statement::column_text);
  face.bbox = parse_bbox(bbox_json);
  r.seek(0);
  r.read(face.id, &Statement::column_int);
  r.read(face.media_item_id, &Statement::column_int);
  r.seek(3);
  // A NULL from here on leaves the field empty instead of failing the row, so a face without a
  // person has no person_id rather than 0.
  r.read(face.person_id, &Statement::column_optional_int);
  r.read(face.person_name, &Statement::column_optional_text);
  r.read(face.match_confidence, &Statement::column_optional_real);
  r.read(face.face_preview_path, &Statement::column_optional_text);
  r.read(face.source_frame_secs, &Statement::column_optional_real);
  return r.finish(std::move(face));
}

Result<PersonSummary> person_count_row(const Statement& row) {
  PersonSummary person;
  ColumnReader r(row);
  r.read(person.id, &Statement::column_int);
  r.read(person.display_name, &Statement::column_text);
  r.read(person.face_count, &Statement::column_int);
  r.read(person.social_category, &Statement::column_optional_text);
  return r.finish(std::move(person));
}

Result<ManualPersonLink> manual_person_row(const Statement& row) {
  ManualPersonLink link;
  ColumnReader r(row);
  r.read(link.person_id, &Statement::column_int);
  r.read(link.display_name, &Statement::column_text);
  return r.finish(std::move(link));
}

}  // namespace sorvi::db
