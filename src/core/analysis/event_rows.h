#pragma once
// The rows event albums are made of, read without the rest of the library: of the
// newest `limit` items (load_media_rows' order: newest capture first, items without one
// last, equal times by id), those with a capture time of at least one byte, in capture
// order (the capture text in byte order, equal texts by id: the order event albums put
// them in), with the fields albums and their buckets read (id, media type, capture
// time, face count, place label) and no others. Read as one range of the capture-time
// index, so that no list of the whole library's rows is read or sorted.
//
// Takes the CatalogDb's lock for its statements; fails with the database's error.

#include <cstdint>
#include <vector>

#include "base/app_error.h"
#include "core/analysis/media_row.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/query_text.h"

namespace sorvi::analysis {

Result<std::vector<MediaRow>> load_event_rows(db::CatalogDb& db, std::int64_t limit);

// The rows of load_event_rows, each with the score its album's covers are picked by:
// its highlight score, else its aesthetic score, else 0, at the same position. Read
// with the rows, whose records are at hand then: the albums listed hold a quarter of
// them at a million items, each looked up on its own otherwise. Fails as
// load_event_rows, also for a score that is not a number.
struct ScoredEventRows {
  std::vector<MediaRow> rows;
  std::vector<double> cover_scores;
};
Result<ScoredEventRows> load_scored_event_rows(db::CatalogDb& db, std::int64_t limit);

// The statement load_event_rows reads its rows with, with its bound values, for tools
// that time the same read elsewhere (load_scored_event_rows reads one more column of the
// same records). Fails as load_event_rows.
Result<db::BuiltQuery> event_rows_query(db::CatalogDb& db, std::int64_t limit);

}  // namespace sorvi::analysis
