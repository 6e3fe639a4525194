#pragma once
// Trips, event albums, memory covers and organisation scores.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "records/memory_records.h"
#include "records/organise_records.h"
#include "records/request_records.h"

namespace sorvi::commands {

// The newest 500,000 items (undated ones last) grouped into trips: 12 hours, 250 km,
// two items (see trips.h).
Result<std::vector<TripCluster>> list_trip_clusters_cmd(const AppState& state);

// The same items grouped into event albums: a 3-hour pause cuts, twelve items make an
// album (see event_albums.h).
Result<std::vector<EventAlbum>> list_event_albums_cmd(const AppState& state);

// The memory buckets of one kind with their figures over the whole catalogue (a page
// of months for the timeline; see memory_buckets.h). Trips and event albums are
// grouped over the same items as the two lists above.
Result<MemoryBucketPage> list_memory_buckets_cmd(const AppState& state, MemoryBucketQuery req);

// A page of the items one bucket counts, newest first.
Result<std::vector<MediaItem>> list_memory_bucket_media_cmd(const AppState& state,
                                                            MemoryBucketMediaQuery req);

// How many places the filter's items were taken at, and where (memory_places.h).
Result<MemoryPlaces> memory_places_cmd(const AppState& state, MediaFilter filter);

// Each requested bucket id once, with its cover media id or null.
Result<std::map<std::string, std::optional<std::int64_t>>> memory_bucket_get_covers_batch_cmd(
    const AppState& state, MemoryBucketIdsPayload payload);

// Sets a bucket's cover, or removes it when there is no media id; a media id that names
// no item fails with the database's foreign-key error.
Status memory_bucket_set_cover_cmd(const AppState& state, MemoryBucketSetCoverPayload payload);

// Recomputes the highlight scores; the number of items scored.
Result<std::uint64_t> recompute_organization_scores_cmd(const AppState& state);

}  // namespace sorvi::commands
