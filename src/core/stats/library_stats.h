#pragma once
// The home screen's figures of the whole library: counts of media, duplicate copies,
// blurry photos, undated items, unnamed faces and distinct scene labels, the most
// frequent places and scene labels, and a health score derived from four counts.

#include <cstdint>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/query_text.h"
#include "records/library_records.h"

namespace sorvi::stats {

// Reads every figure under one hold of the catalogue's lock, so they all come from one
// state of the catalogue. The media, photo and video counts and the two rankings fail
// the call with the database's error; the other counts read as 0 when their statement
// fails, so that one bad value does not hide the whole home screen. Scene tags that are
// not JSON and labels that are not texts are passed over; the labels are read from the
// totals the catalogue keeps (scene_label_index.h), so their cost does not grow with the
// library. Rankings hold at most 8 [label, count] pairs, most frequent first (equal
// counts of scene labels by label); places are ranked by trimmed city, else trimmed
// country.
// Blurry photos are those scoring below media::kBlurryBelow, the viewer's "Soft".
// Panics when the catalogue's lock is poisoned.
Result<HomeStats> library_stats(db::CatalogDb& db);

// The statements library_stats runs, in its order, for tools that time the same reads
// elsewhere.
std::vector<db::BuiltQuery> library_stats_queries();

// 100 less four capped penalties, whole-number divisions throughout, within 0..100:
// duplicates min(min(d, 2000) / 40, 35), blurry photos min(min(b, 5000) / 100, 25),
// undated items min(min(m, 2000) / 80, 15), unnamed faces min(u, 500) / 25. Reads those
// four counts of `stats`; the rest is ignored.
std::int32_t library_health_score(const HomeStats& stats);

}  // namespace sorvi::stats
