#pragma once
// Trips, event albums, memory covers and organisation scores.
//
// Handlers not built yet answer "not implemented: NAME" (see pending_command.h).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "records/organise_records.h"
#include "records/request_records.h"

namespace sorvi::commands {

// The library grouped into trips.
Result<std::vector<TripCluster>> list_trip_clusters_cmd(const AppState& state);

// The library grouped into event albums.
Result<std::vector<EventAlbum>> list_event_albums_cmd(const AppState& state);

// Each requested bucket's cover media id, or null.
Result<std::map<std::string, std::optional<std::int64_t>>> memory_bucket_get_covers_batch_cmd(
    const AppState& state, MemoryBucketIdsPayload payload);

// Sets or removes a bucket's cover.
Status memory_bucket_set_cover_cmd(const AppState& state, MemoryBucketSetCoverPayload payload);

// Recomputes the highlight scores; the number of items scored.
Result<std::uint64_t> recompute_organization_scores_cmd(const AppState& state);

}  // namespace sorvi::commands
