#include "commands/media_commands.h"

#include "commands/catalog_access.h"
#include "commands/pending_command.h"
#include "core/db/media_queries.h"

namespace sorvi::commands {

Result<std::vector<MediaItem>> get_media_items(const AppState& state, std::int64_t, std::int64_t,
                                               std::string, bool) {
  return not_implemented_on_catalog(state, "get_media_items");
}

Result<std::int64_t> get_media_count(const AppState& state) {
  return with_catalog(state, [](db::CatalogDb& db) { return db::count_media_items(db); });
}

Result<std::vector<MediaItem>> get_media_filtered(const AppState& state, MediaQuery) {
  return not_implemented_on_catalog(state, "get_media_filtered");
}

Result<std::optional<MediaItem>> get_media_item_by_id_cmd(const AppState& state, std::int64_t) {
  return not_implemented_on_catalog(state, "get_media_item_by_id_cmd");
}

Result<HomeStats> home_stats(const AppState& state) {
  return not_implemented_on_catalog(state, "home_stats");
}

Result<std::vector<CalendarDayCount>> get_calendar_range_counts(const AppState& state,
                                                                CalendarRangeQuery) {
  return not_implemented_on_catalog(state, "get_calendar_range_counts");
}

Result<std::optional<CalendarBounds>> get_library_calendar_bounds(const AppState& state,
                                                                  CalendarBoundsQuery) {
  return not_implemented_on_catalog(state, "get_library_calendar_bounds");
}

Result<std::vector<MediaItem>> get_media_for_calendar_date(const AppState& state,
                                                           CalendarDateQuery) {
  return not_implemented_on_catalog(state, "get_media_for_calendar_date");
}

Result<std::vector<MediaItem>> get_media_for_map_cmd(const AppState& state) {
  return not_implemented_on_catalog(state, "get_media_for_map_cmd");
}

}  // namespace sorvi::commands
