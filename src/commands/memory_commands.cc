/*
 * Serves trips, event albums and memory buckets, and starts the scoring of highlights. Trips and
 * albums load a capped set of rows and group them in memory; their results, like the bucket pages,
 * go through remembered. Bucket media and covers are read through the catalogue on each call.
 * Setting a cover is the one handler here that takes with_catalog, since it writes.
 */
#include "commands/memory_commands.h"

#include "commands/catalog_access.h"
#include "core/db_engine/catalog_steps.h"
#include "core/analysis/event_albums.h"
#include "core/analysis/event_rows.h"
#include "core/analysis/highlight_scores.h"
#include "core/analysis/media_row.h"
#include "core/analysis/memory_buckets.h"
#include "commands/place_figures.h"
#include "core/analysis/trip_rows.h"
#include "core/analysis/trips.h"
#include "core/db/memory_covers.h"

namespace sorvi::commands {

namespace {

// Trips and albums are grouped from the newest items up to this many (undated ones
// last); a larger library is cut there so that the grouping stays in memory.
constexpr std::int64_t kGroupedRows = 500'000;

}  // namespace

// With 600,000 items, the 500,000 that come first are grouped and the rest form no trip; undated
// items sort last, so they are the first to be cut. The gap, distance and size limits are
// constants, which is why the key needs no parameters.
Result<std::vector<TripCluster>> list_trip_clusters_cmd(const AppState& state) {
  return remembered(state, "trips", [](db::CatalogDb& db) -> Result<std::vector<TripCluster>> {
    Result<std::vector<analysis::MediaRow>> rows = analysis::load_trip_rows(db, kGroupedRows);
    if (!rows) return fail(std::move(rows.error()));
    return analysis::cluster_trips(*rows, analysis::kTripGapSeconds, analysis::kTripDistanceKm,
                                   analysis::kTripMinItems);
  });
}

Result<std::vector<EventAlbum>> list_event_albums_cmd(const AppState& state) {
  return remembered(state, "event_albums", [](db::CatalogDb& db) -> Result<std::vector<EventAlbum>> {
    // Event albums have their own row loader but share the trips' row cap.
    Result<std::vector<analysis::MediaRow>> rows = analysis::load_event_rows(db, kGroupedRows);
    if (!rows) return fail(std::move(rows.error()));
    return analysis::group_event_albums(*rows, analysis::kEventGapHours,
                                        analysis::kEventMinItems);
  });
}

Result<MemoryBucketPage> list_memory_buckets_cmd(const AppState& state, MemoryBucketQuery req) {
  // The request is in the key; the row cap is not, being the same for every call.
  return remembered(state, "memory_buckets " + to_json_text(req), [&](db::CatalogDb& db) {
    return analysis::list_memory_buckets(db, req, kGroupedRows);
  });
}

Result<std::vector<MediaItem>> list_memory_bucket_media_cmd(const AppState& state,
                                                            MemoryBucketMediaQuery req) {
  return with_catalog_reading(
      state, [&](db::CatalogDb& db) { return analysis::list_memory_bucket_media(db, req); });
}

Result<MemoryPlaces> memory_places_cmd(const AppState& state, MediaFilter filter) {
  return remembered_memory_places(state, filter);
}

Result<std::map<std::string, std::optional<std::int64_t>>> memory_bucket_get_covers_batch_cmd(
    const AppState& state, MemoryBucketIdsPayload payload) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::memory_bucket_get_covers_batch(db, payload.bucket_ids);
  });
}

Status memory_bucket_set_cover_cmd(const AppState& state, MemoryBucketSetCoverPayload payload) {
  // Takes with_catalog rather than with_catalog_reading because the chosen cover is stored.
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::memory_bucket_set_cover(db, payload.bucket_id, payload.cover_media_id);
  });
}

Result<std::uint64_t> recompute_organization_scores_cmd(const AppState& state) {
  // The outer lock is taken for each short step only: the groupings and the looks of
  // thumbnails take long.
  return analysis::recompute_highlight_scores(db::CatalogSteps(state.db));
}

}  // namespace sorvi::commands
