#pragma once
// The reader of the rows trips and event albums are made of: id, media type, capture
// time, the position where trips ask for one, face count, city and country, each place
// labelled once per run of rows of one place (place_runs.h). Internal to
// sorvi::analysis.

#include <string_view>
#include <utility>

#include "base/app_error.h"
#include "core/analysis/media_row.h"
#include "core/analysis/place_runs.h"
#include "core/db_engine/row_readers.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {

class DatedRowReader {
 public:
  // Whether the rows hold gps_lat and gps_lon after the capture time.
  enum class Position { kRead, kNone };

  explicit DatedRowReader(Position position)
      : position_(position), places_(position == Position::kRead ? 6 : 4) {}

  // Fills `row`, a new row in its list's place.
  Status operator()(const db::Statement& statement, MediaRow& row) {
    db::ColumnReader r(statement);
    r.read(row.id, &db::Statement::column_int);
    r.seek(2);
    r.read(row.captured_at, &db::Statement::column_optional_text);
    if (position_ == Position::kRead) {
      r.read(row.gps_lat, &db::Statement::column_optional_real);
      r.read(row.gps_lon, &db::Statement::column_optional_real);
    }
    r.read(row.face_count, &db::Statement::column_optional_int32);
    const std::string_view media_type = statement.column_bytes(1);
    row.is_photo = media_type == "photo";
    row.is_video = media_type == "video";
    if (Result<bool> run = places_.next(statement); !run) return fail(std::move(run.error()));
    row.place_label = places_.label();
    if (Result<bool> read = r.finish(true); !read) return fail(std::move(read.error()));
    return {};
  }

 private:
  Position position_;
  PlaceRuns places_;
};

}  // namespace sorvi::analysis
