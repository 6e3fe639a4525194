#pragma once
// Media queries, calendar, map and the home screen's statistics. Each handler holds
// the catalogue's outer lock for its whole call and passes its arguments to one
// catalogue query unchanged, unless said otherwise. Lists carry no transcript.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "records/library_records.h"
#include "records/media_item.h"
#include "records/memory_records.h"
#include "records/request_records.h"

namespace sorvi::commands {

// A page of the library, values passed unchanged.
Result<std::vector<MediaItem>> get_media_items(const AppState& state, std::int64_t offset,
                                               std::int64_t limit, std::string sort_by,
                                               bool ascending);

// The number of media items in the catalogue.
Result<std::int64_t> get_media_count(const AppState& state);

// A page of the media matching the request (the query raises the limit to at least 1
// and the offset to at least 0).
Result<std::vector<MediaItem>> get_media_filtered(const AppState& state, MediaQuery req);

// The item with its transcript, or none for an unknown id.
Result<std::optional<MediaItem>> get_media_item_by_id_cmd(const AppState& state, std::int64_t id);

// The home screen's statistics.
Result<HomeStats> home_stats(const AppState& state);

// When the item was taken, and in which zone when its file says (CaptureTime). A photo
// dated by its camera has its EXIF read again for the zone, which the catalogue does
// not keep. Fails with "Media id {} not found".
Result<CaptureTime> get_capture_time_cmd(const AppState& state, std::int64_t media_id);

// The catalogued files whose pictures could not be read, and why: how many, and the
// first `limit` of them by path (100 when absent, at most 1000).
Result<UnreadableFiles> list_unreadable_files_cmd(const AppState& state,
                                                  std::optional<std::int64_t> limit);

// Per-day media counts between two dates.
Result<std::vector<CalendarDayCount>> get_calendar_range_counts(const AppState& state,
                                                                CalendarRangeQuery req);

// The first and last day with media; none without dated items.
Result<std::optional<CalendarBounds>> get_library_calendar_bounds(const AppState& state,
                                                                  CalendarBoundsQuery req);

// How many items of the filter have no capture time from their metadata: the calendar
// leaves them out unless asked to date them by their file's time.
Result<std::int64_t> get_calendar_undated_count(const AppState& state, MediaFilter filter);

// A sorted page of one day's media; a limit below 1 counts as 1 and a negative offset
// as 0.
Result<std::vector<MediaItem>> get_media_for_calendar_date(const AppState& state,
                                                           CalendarDateQuery req);

// The capture months of a grid's scope with their counts, ascending by month key.
Result<std::vector<MediaMonthCount>> get_media_months(const AppState& state, MediaScope req);

// The first months of a grid's scope in its order, each counted whole, before the whole
// scope is: what shows a search's first page while its every match is counted. Bounded
// by the rows of the months looked at, not by the library's size.
Result<MediaFirstMonths> get_media_first_months(const AppState& state, MediaFirstMonthsQuery req);

// One page of one month of a grid's scope (a limit below 1 counts as 1, a negative
// offset as 0).
Result<std::vector<MediaItem>> get_media_month_page(const AppState& state, MediaMonthPageQuery req);

// The ids of every item of a grid's scope, ascending: what "select all" selects.
Result<std::vector<std::int64_t>> get_media_ids(const AppState& state, MediaScope req);

// The folder groups of the filtered library, with counts and first thumbnails.
Result<WrittenAnswer<std::vector<MediaFolderGroup>>> get_media_folders(const AppState& state,
                                                                       MediaFoldersQuery req);

// The folder groups of these labels among those of get_media_folders, each counted
// whole; labels of files outside every library folder are left out (get_media_folders
// counts them).
Result<std::vector<MediaFolderGroup>> get_media_folder_page(const AppState& state,
                                                            MediaFolderPageQuery req);

// The labels of the folder groups of the filtered library, each once, in no particular
// order.
Result<WrittenAnswer<std::vector<std::string>>> get_media_folder_labels(const AppState& state,
                                                                        MediaFilter filter);

// What the items matching the filter weigh: the export screen's estimate of a plan
// built from the same filter.
Result<MediaTotals> get_media_totals(const AppState& state, MediaFilter filter);

// The newest items with coordinates or a place name, at most 20,000 of them (the map
// itself reads get_map_places_cmd, which counts them all).
Result<std::vector<MediaItem>> get_media_for_map_cmd(const AppState& state);

// The map's places over every item the filter keeps, counted, and its travel records.
Result<WrittenAnswer<MapPlaces>> get_map_places_cmd(const AppState& state, MediaFilter filter);

}  // namespace sorvi::commands
