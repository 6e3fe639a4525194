#include "commands/memory_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::vector<TripCluster>> list_trip_clusters_cmd(const AppState& state) {
  return not_implemented_on_catalog(state, "list_trip_clusters_cmd");
}

Result<std::vector<EventAlbum>> list_event_albums_cmd(const AppState& state) {
  return not_implemented_on_catalog(state, "list_event_albums_cmd");
}

Result<std::map<std::string, std::optional<std::int64_t>>> memory_bucket_get_covers_batch_cmd(
    const AppState& state, MemoryBucketIdsPayload) {
  return not_implemented_on_catalog(state, "memory_bucket_get_covers_batch_cmd");
}

Status memory_bucket_set_cover_cmd(const AppState& state, MemoryBucketSetCoverPayload) {
  return not_implemented_on_catalog(state, "memory_bucket_set_cover_cmd");
}

Result<std::uint64_t> recompute_organization_scores_cmd(const AppState& state) {
  return not_implemented_on_catalog(state, "recompute_organization_scores_cmd");
}

}  // namespace sorvi::commands
