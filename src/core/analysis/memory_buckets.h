#pragma once
// Memory buckets over the whole catalogue: the library grouped five ways for the
// memories screen, each group with its figures counted over every item it holds.
//
// - timeline: items whose capture text has at least seven characters, by month (its
//   first seven) and first scene label (scene_label_index.h; none for unlabelled
//   items); months newest first, a month's labelled buckets by label, the unlabelled
//   one last, at most kTimelineBucketsPerMonth per month (what the screen shows), a
//   page of kTimelineMonthsPerPage months at a time, or fewer: a page ends after the
//   month that brings it to kTimelinePageItems items. Covers by aesthetic score, highest
//   first (none counts as 0).
// - places: items with a place text (place_label.h), by that text; the
//   kMaxMemoryBuckets largest. Covers newest first.
// - moments: labelled items by first scene label; the kMaxMemoryBuckets largest.
//   Covers newest first.
// - trips and events: the core's trips and event albums (trips.h, event_albums.h) over
//   the newest `grouped_rows` items of the whole library, the first kMaxMemoryBuckets.
//   Trip covers newest first, album covers by highlight score, else aesthetic score,
//   else 0, highest first.
// Equal sizes go by key; newest first means by capture text, then by id. Every count
// of a bucket is over all its items; its place label is the place text most of them
// share (equal counts: the first in key order); its covers are up to kMemoryCovers
// items, those with a thumbnail before those without (a file that could not be read
// has none), each group in the order above.
//
// The screen's filter (the library filter's SQL, media_filter_sql.h) applies to every
// kind but trips and events. Each call takes the CatalogDb's lock for its statements;
// failures are the database's errors.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/query_text.h"
#include "records/media_item.h"
#include "records/memory_records.h"

namespace sorvi::analysis {

inline constexpr std::size_t kMaxMemoryBuckets = 48;
inline constexpr std::size_t kTimelineMonthsPerPage = 12;
inline constexpr std::size_t kTimelineBucketsPerMonth = 10;
inline constexpr std::int64_t kTimelinePageItems = 12'000;
inline constexpr std::size_t kMemoryCovers = 4;

// The buckets of one kind (a page of them for the timeline). An unknown kind fails
// with "unknown memory kind {kind}".
Result<MemoryBucketPage> list_memory_buckets(db::CatalogDb& db, const MemoryBucketQuery& query,
                                             std::int64_t grouped_rows,
                                             std::int64_t timeline_page_items = kTimelinePageItems);

// The items of one bucket that its counts count, under the filter (trips and events:
// their listed ids under the filter), newest first: a page of at most `limit` (at least
// 1) after `offset` (at least 0). Fails like list_memory_buckets.
Result<std::vector<MediaItem>> list_memory_bucket_media(db::CatalogDb& db,
                                                        const MemoryBucketMediaQuery& query);

// The statements whose rows the buckets are counted from, with their bound values, for
// tools that time the same reads elsewhere: the timeline's window of months from
// `from_month` up to `before_month` (none: to the newest), the places, the moments.
db::BuiltQuery timeline_rows_query(const std::string& from_month,
                                   const std::optional<std::string>& before_month,
                                   const MediaFilter& filter);
db::BuiltQuery place_rows_query(const MediaFilter& filter);
db::BuiltQuery moment_rows_query(const MediaFilter& filter);

}  // namespace sorvi::analysis
