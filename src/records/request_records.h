#pragma once
// The records that commands take as one structured argument ("req" or "payload"), and
// the enrichment mode. Each reads from an object by key or from an array by position
// (see base/json_codec.h for the rules and messages); readers check no ranges or
// values: a negative offset or an unknown sort key reaches the handler unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_codec.h"
#include "base/json_shape.h"
#include "records/media_filter.h"
#include "records/plan_entry.h"

namespace sorvi {

// A page of the filtered library list (get_media_filtered).
struct MediaQuery {
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  std::string sort_by;
  bool ascending = false;
  MediaFilter filter;
};

// Per-day counts between two dates (get_calendar_range_counts).
struct CalendarRangeQuery {
  std::string start;
  std::string end_exclusive;
  MediaFilter filter;
  bool use_mtime_fallback = false;  // date items without a capture time by file time
};

// The first and last day with media (get_library_calendar_bounds).
struct CalendarBoundsQuery {
  MediaFilter filter;
  bool use_mtime_fallback = false;
};

// A sorted page of one day's media (get_media_for_calendar_date).
struct CalendarDateQuery {
  std::string date;
  std::string sort_by;
  bool ascending = false;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  MediaFilter filter;
  bool use_mtime_fallback = false;
};

// A search of the library box: the items whose file name, transcript or scene labels
// hold the text, or one of whose user tags does (as search_media_text matches them),
// and the image-text search's hits.
struct MediaSearch {
  std::string text;
  std::vector<std::int64_t> hits;
};

// One place of the map: the items of a place text ("" for located items without one)
// at these cells of positions (latitude and longitude in tenths of a degree, rounded
// halves up), and, when `named`, the items of that text without a position.
struct MapPlace {
  std::string text;
  std::vector<std::array<std::int64_t, 2>> cells;
  bool named = false;
};

// What a paged media grid lists: the media that pass the filter, narrowed to one folder
// group (the library's folders view), to one calendar day (the time screen's day), to a
// search's matches, to the items on the map or to one place of it, or to a day of the
// year in any year.
struct MediaScope {
  MediaFilter filter;
  std::optional<std::string> folder;  // a folder group's label (core/db_engine/folder_groups.h)
  std::optional<std::string> day;     // YYYY-MM-DD
  bool use_mtime_fallback = false;    // the day of an item without a capture time is its file's
  // Only items the calendar dates (a day listed, or the time screen's month or year):
  // without use_mtime_fallback, items whose capture time is only their file's are left
  // out, as the calendar leaves them out of its counts.
  bool calendar_dates = false;
  std::optional<MediaSearch> search;
  std::optional<MapPlace> place;
  // Only items the map places: with both coordinates, or a city or country that is not
  // blank.
  bool placed = false;
  std::optional<std::string> month_day;  // MM-DD, in any year
};

// One page of one capture month of a scope, sorted as the library list is
// (get_media_month_page).
struct MediaMonthPageQuery {
  std::string month;  // a month key of get_media_months
  std::string sort_by;
  bool ascending = false;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  MediaScope scope;
};

// The first months of a scope in the grid's order (newest first, or oldest first),
// until they hold at least `at_least` items (get_media_first_months).
struct MediaFirstMonthsQuery {
  MediaScope scope;
  bool oldest_first = false;
  std::int64_t at_least = 0;
};

// The folder groups of the filtered library, each with the thumbnails of its first
// items in list order (get_media_folders).
struct MediaFoldersQuery {
  std::string sort_by;
  bool ascending = false;
  MediaFilter filter;
};

// The folder groups of these labels, as get_media_folders counts them
// (get_media_folder_page).
struct MediaFolderPageQuery {
  std::string sort_by;
  bool ascending = false;
  MediaFilter filter;
  std::vector<std::string> labels;
};

// A sort plan for a page of filtered media (build_sort_plan_cmd).
struct BuildPlanRequest {
  std::string pattern;
  std::string dest_root;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  MediaFilter filter;
  std::optional<std::string> file_name_pattern;
  std::optional<std::string> album_folder;
};

// Carry out a sort plan (apply_sort_plan_cmd).
struct ApplyPlanRequest {
  std::vector<SortPlanEntry> entries;
  bool dry_run = false;
  std::optional<std::string> collision;  // "skip", "overwrite", else a new name
};

// The memory buckets whose covers are wanted.
struct MemoryBucketIdsPayload {
  std::vector<std::string> bucket_ids;
};

// Set (or, with no media id, clear) one bucket's cover.
struct MemoryBucketSetCoverPayload {
  std::string bucket_id;
  std::optional<std::int64_t> cover_media_id;
};

template <>
struct JsonRecord<MediaQuery> {
  static constexpr std::string_view kName = "MediaQuery";
  static constexpr auto kFields = std::make_tuple(
      field("offset", &MediaQuery::offset), field("limit", &MediaQuery::limit),
      field("sortBy", &MediaQuery::sort_by), field("ascending", &MediaQuery::ascending),
      field("filter", &MediaQuery::filter).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<CalendarRangeQuery> {
  static constexpr std::string_view kName = "CalendarRangeQuery";
  static constexpr auto kFields = std::make_tuple(
      field("start", &CalendarRangeQuery::start),
      field("endExclusive", &CalendarRangeQuery::end_exclusive),
      field("filter", &CalendarRangeQuery::filter).defaulted().may_be_left_off(),
      field("useMtimeFallback", &CalendarRangeQuery::use_mtime_fallback).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<CalendarBoundsQuery> {
  static constexpr std::string_view kName = "CalendarBoundsQuery";
  static constexpr auto kFields = std::make_tuple(
      field("filter", &CalendarBoundsQuery::filter).defaulted().may_be_left_off(),
      field("useMtimeFallback", &CalendarBoundsQuery::use_mtime_fallback).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<CalendarDateQuery> {
  static constexpr std::string_view kName = "CalendarDateQuery";
  static constexpr auto kFields = std::make_tuple(
      field("date", &CalendarDateQuery::date), field("sortBy", &CalendarDateQuery::sort_by),
      field("ascending", &CalendarDateQuery::ascending),
      field("offset", &CalendarDateQuery::offset), field("limit", &CalendarDateQuery::limit),
      field("filter", &CalendarDateQuery::filter).defaulted().may_be_left_off(),
      field("useMtimeFallback", &CalendarDateQuery::use_mtime_fallback).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<MediaSearch> {
  static constexpr std::string_view kName = "MediaSearch";
  static constexpr auto kFields =
      std::make_tuple(field("text", &MediaSearch::text),
                      field("hits", &MediaSearch::hits).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<MapPlace> {
  static constexpr std::string_view kName = "MapPlace";
  static constexpr auto kFields =
      std::make_tuple(field("text", &MapPlace::text),
                      field("cells", &MapPlace::cells).defaulted().may_be_left_off(),
                      field("named", &MapPlace::named).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<MediaScope> {
  static constexpr std::string_view kName = "MediaScope";
  static constexpr auto kFields = std::make_tuple(
      field("filter", &MediaScope::filter).defaulted().may_be_left_off(),
      field("folder", &MediaScope::folder).defaulted().may_be_left_off(),
      field("day", &MediaScope::day).defaulted().may_be_left_off(),
      field("useMtimeFallback", &MediaScope::use_mtime_fallback).defaulted().may_be_left_off(),
      field("calendarDates", &MediaScope::calendar_dates).defaulted().may_be_left_off(),
      field("search", &MediaScope::search).defaulted().may_be_left_off(),
      field("place", &MediaScope::place).defaulted().may_be_left_off(),
      field("placed", &MediaScope::placed).defaulted().may_be_left_off(),
      field("monthDay", &MediaScope::month_day).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<MediaMonthPageQuery> {
  static constexpr std::string_view kName = "MediaMonthPageQuery";
  static constexpr auto kFields = std::make_tuple(
      field("month", &MediaMonthPageQuery::month), field("sortBy", &MediaMonthPageQuery::sort_by),
      field("ascending", &MediaMonthPageQuery::ascending),
      field("offset", &MediaMonthPageQuery::offset), field("limit", &MediaMonthPageQuery::limit),
      field("scope", &MediaMonthPageQuery::scope).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<MediaFirstMonthsQuery> {
  static constexpr std::string_view kName = "MediaFirstMonthsQuery";
  static constexpr auto kFields =
      std::make_tuple(field("scope", &MediaFirstMonthsQuery::scope).defaulted().may_be_left_off(),
                      field("oldestFirst", &MediaFirstMonthsQuery::oldest_first),
                      field("atLeast", &MediaFirstMonthsQuery::at_least));
};

template <>
struct JsonRecord<MediaFoldersQuery> {
  static constexpr std::string_view kName = "MediaFoldersQuery";
  static constexpr auto kFields =
      std::make_tuple(field("sortBy", &MediaFoldersQuery::sort_by),
                      field("ascending", &MediaFoldersQuery::ascending),
                      field("filter", &MediaFoldersQuery::filter).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<MediaFolderPageQuery> {
  static constexpr std::string_view kName = "MediaFolderPageQuery";
  static constexpr auto kFields =
      std::make_tuple(field("sortBy", &MediaFolderPageQuery::sort_by),
                      field("ascending", &MediaFolderPageQuery::ascending),
                      field("filter", &MediaFolderPageQuery::filter).defaulted().may_be_left_off(),
                      field("labels", &MediaFolderPageQuery::labels));
};

template <>
struct JsonRecord<BuildPlanRequest> {
  static constexpr std::string_view kName = "BuildPlanRequest";
  static constexpr auto kFields = std::make_tuple(
      field("pattern", &BuildPlanRequest::pattern), field("destRoot", &BuildPlanRequest::dest_root),
      field("offset", &BuildPlanRequest::offset), field("limit", &BuildPlanRequest::limit),
      field("filter", &BuildPlanRequest::filter).defaulted().may_be_left_off(),
      field("fileNamePattern", &BuildPlanRequest::file_name_pattern).defaulted().may_be_left_off(),
      field("albumFolder", &BuildPlanRequest::album_folder).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<ApplyPlanRequest> {
  static constexpr std::string_view kName = "ApplyPlanRequest";
  static constexpr auto kFields =
      std::make_tuple(field("entries", &ApplyPlanRequest::entries),
                      field("dryRun", &ApplyPlanRequest::dry_run),
                      field("collision", &ApplyPlanRequest::collision).defaulted());
};

template <>
struct JsonRecord<MemoryBucketIdsPayload> {
  static constexpr std::string_view kName = "MemoryBucketIdsPayload";
  static constexpr auto kFields = std::make_tuple(field("bucketIds", &MemoryBucketIdsPayload::bucket_ids));
};

template <>
struct JsonRecord<MemoryBucketSetCoverPayload> {
  static constexpr std::string_view kName = "MemoryBucketSetCoverPayload";
  static constexpr auto kFields = std::make_tuple(
      field("bucketId", &MemoryBucketSetCoverPayload::bucket_id),
      field("coverMediaId", &MemoryBucketSetCoverPayload::cover_media_id).defaulted());
};

// The mode of the enrichment job.
enum class EnrichmentMode { kFull, kPlaces, kPeople, kScenes };

std::string_view enrichment_mode_text(EnrichmentMode mode);

// Read from its text ("full", "places", "people", "scenes"; exact letter case) or from
// an object whose one key is that text with the value null.
template <>
struct JsonCodec<EnrichmentMode> {
  static void write(JsonWriter& w, EnrichmentMode mode) { w.string(enrichment_mode_text(mode)); }
  static Status read(const Json& json, EnrichmentMode& out);
};

template <>
struct JsonShape<EnrichmentMode> {
  static std::string kind(WireRecordCatalog&) { return "string"; }
};

}  // namespace sorvi
