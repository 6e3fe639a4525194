#pragma once
// Row readers of the stores' records (recipe runs, calendar days, faces, people), built
// on the engine's row readers (core/db_engine/row_readers.h): each turns the current row
// of a statement into one record, reading its columns by position and stopping at the
// first read that fails.

#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/row_readers.h"
#include "records/library_records.h"
#include "records/organise_records.h"
#include "records/people_records.h"

namespace sorvi::db {

// id, recipe_id, started_at, finished_at, ok (true when not 0), detail, affected_count.
Result<RecipeRun> recipe_run_row(const Statement& row);

// The day, then its count.
Result<CalendarDayCount> calendar_day_row(const Statement& row);

// A face with its person: face id, media item id, bbox_json (parsed by parse_bbox,
// face_box.h;
// never a failure), person id, the person's name, match confidence, preview path and
// source frame time.
Result<FaceRecord> face_record_row(const Statement& row);

// id, display name, the number of media items showing the person, social category.
Result<PersonSummary> person_count_row(const Statement& row);

// The linked person's id and display name.
Result<ManualPersonLink> manual_person_row(const Statement& row);

}  // namespace sorvi::db
