/*
 * Reads the current row of a statement by column position, either its first column alone or a
 * whole record through a ColumnReader.
 */
#include "core/db/row_readers.h"

namespace sorvi::db {

// Fits collect_rows for a SELECT of one text column, as remove_media_row uses it for the preview
// paths.
Result<std::string> text_row(const Statement& row) { return row.column_text(0); }

Result<std::int64_t> int_row(const Statement& row) { return row.column_int(0); }

Result<RecipeRun> recipe_run_row(const Statement& row) {
  RecipeRun run;
  ColumnReader r(row);
  // Each read takes the next column, so these lines must keep the order of the SELECT.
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

}  // namespace sorvi::db
