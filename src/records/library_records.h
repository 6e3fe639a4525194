#pragma once
// Result records of the library, calendar and scan commands, and the scan's progress.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_codec.h"

namespace sorvi {

// The home screen's statistics (home_stats).
struct HomeStats {
  std::int64_t media_count = 0;
  std::int64_t photo_count = 0;
  std::int64_t video_count = 0;
  std::int64_t duplicate_extra_files = 0;
  std::int64_t blurry_photo_count = 0;
  // Items whose metadata gave no capture time (dated by their file's time, or not at all).
  std::int64_t missing_date_count = 0;
  std::int64_t unnamed_faces_count = 0;
  std::int64_t moments_label_count = 0;
  std::vector<std::pair<std::string, std::int64_t>> top_places;  // [label, count], at most 8
  std::vector<std::pair<std::string, std::int64_t>> top_scenes;  // [label, count], at most 8
  std::int32_t library_health_score = 0;                         // 0 to 100
};

// The first and last calendar day that has media, as ISO dates.
struct CalendarBounds {
  std::string min;
  std::string max;
};

// When an item was taken, as the viewer shows it: `captured_at` as the catalogue keeps
// it; `clock` "camera" when that is the camera's wall-clock time (its digits are the
// time where it was taken, written as if UTC), with `offset` the zone the camera wrote
// for it ("+02:00") when it did; "instant" when it is a moment in UTC (the file's time,
// a video's recording time).
struct CaptureTime {
  std::optional<std::string> captured_at;
  std::string clock;
  std::optional<std::string> offset;
};

// A catalogued file whose picture could not be read, and why (the reader's message).
struct UnreadableFile {
  std::int64_t id = 0;
  std::string file_path;
  std::string reason;
};

// The files that could not be read: how many there are, and the first of them by path.
struct UnreadableFiles {
  std::int64_t total = 0;
  std::vector<UnreadableFile> files;
};

struct CalendarDayCount {
  std::string date;  // ISO date
  std::int64_t count = 0;
};

// How many items of a paged grid's scope one capture month holds, videos among them.
// The month is the first seven characters of the capture time ("2024-05"), or "0000-00"
// for items without one.
struct MediaMonthCount {
  std::string month;
  std::int64_t count = 0;
  std::int64_t videos = 0;
};

// The first months of a paged grid's scope in the grid's order, each counted whole,
// found before the whole scope is counted: `complete` when no month of the scope is
// left out.
struct MediaFirstMonths {
  std::vector<MediaMonthCount> months;
  bool complete = false;
};

// One folder group of the library's folders view: its label, how many items it holds,
// and the thumbnails of its first items in list order (at most four; none for an item
// without a thumbnail).
struct MediaFolderGroup {
  std::string label;
  std::int64_t count = 0;
  std::vector<std::optional<std::string>> thumbnails;
};

// What the filtered library's files weigh: how many items, the sum of the sizes known,
// and how many items have a size.
struct MediaTotals {
  std::int64_t count = 0;
  std::int64_t total_bytes = 0;
  std::int64_t sized_count = 0;
};

struct LibraryProfile {
  std::int64_t id = 0;
  std::string name;
  std::string slug;
};

struct RemoveFolderResult {
  bool removed_from_list = false;
  std::uint64_t purged_media_count = 0;
};

struct DiskUsage {
  std::uint64_t used_bytes = 0;
  std::uint64_t total_bytes = 0;
};

// Payload of "scan-progress" and "enrichment-progress".
struct ScanProgress {
  std::string session_id;
  std::string phase;  // "index" for the scan, "enrich" for the enrichment job
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::string current_path;  // the file just indexed, or the enrichment's status
  double items_per_sec = 0;  // non-finite rates are written as null
  // The code of the enrichment's status whose English text is current_path
  // (core/enrich/enrichment_status.h); null for a path.
  std::optional<std::string> code;
};

template <>
struct JsonRecord<HomeStats> {
  static constexpr std::string_view kName = "HomeStats";
  static constexpr auto kFields = std::make_tuple(
      field("mediaCount", &HomeStats::media_count), field("photoCount", &HomeStats::photo_count),
      field("videoCount", &HomeStats::video_count),
      field("duplicateExtraFiles", &HomeStats::duplicate_extra_files),
      field("blurryPhotoCount", &HomeStats::blurry_photo_count),
      field("missingDateCount", &HomeStats::missing_date_count),
      field("unnamedFacesCount", &HomeStats::unnamed_faces_count),
      field("momentsLabelCount", &HomeStats::moments_label_count),
      field("topPlaces", &HomeStats::top_places), field("topScenes", &HomeStats::top_scenes),
      field("libraryHealthScore", &HomeStats::library_health_score));
};

template <>
struct JsonRecord<CaptureTime> {
  static constexpr std::string_view kName = "CaptureTime";
  static constexpr auto kFields = std::make_tuple(field("capturedAt", &CaptureTime::captured_at),
                                                  field("clock", &CaptureTime::clock),
                                                  field("offset", &CaptureTime::offset));
};

template <>
struct JsonRecord<UnreadableFile> {
  static constexpr std::string_view kName = "UnreadableFile";
  static constexpr auto kFields =
      std::make_tuple(field("id", &UnreadableFile::id), field("filePath", &UnreadableFile::file_path),
                      field("reason", &UnreadableFile::reason));
};

template <>
struct JsonRecord<UnreadableFiles> {
  static constexpr std::string_view kName = "UnreadableFiles";
  static constexpr auto kFields = std::make_tuple(field("total", &UnreadableFiles::total),
                                                  field("files", &UnreadableFiles::files));
};

template <>
struct JsonRecord<CalendarBounds> {
  static constexpr std::string_view kName = "CalendarBounds";
  static constexpr auto kFields =
      std::make_tuple(field("min", &CalendarBounds::min), field("max", &CalendarBounds::max));
};

template <>
struct JsonRecord<CalendarDayCount> {
  static constexpr std::string_view kName = "CalendarDayCount";
  static constexpr auto kFields = std::make_tuple(field("date", &CalendarDayCount::date),
                                                  field("count", &CalendarDayCount::count));
};

template <>
struct JsonRecord<MediaMonthCount> {
  static constexpr std::string_view kName = "MediaMonthCount";
  static constexpr auto kFields = std::make_tuple(field("month", &MediaMonthCount::month),
                                                  field("count", &MediaMonthCount::count),
                                                  field("videos", &MediaMonthCount::videos));
};

template <>
struct JsonRecord<MediaFirstMonths> {
  static constexpr std::string_view kName = "MediaFirstMonths";
  static constexpr auto kFields = std::make_tuple(field("months", &MediaFirstMonths::months),
                                                  field("complete", &MediaFirstMonths::complete));
};

template <>
struct JsonRecord<MediaFolderGroup> {
  static constexpr std::string_view kName = "MediaFolderGroup";
  static constexpr auto kFields =
      std::make_tuple(field("label", &MediaFolderGroup::label),
                      field("count", &MediaFolderGroup::count),
                      field("thumbnails", &MediaFolderGroup::thumbnails));
};

template <>
struct JsonRecord<MediaTotals> {
  static constexpr std::string_view kName = "MediaTotals";
  static constexpr auto kFields = std::make_tuple(field("count", &MediaTotals::count),
                                                  field("totalBytes", &MediaTotals::total_bytes),
                                                  field("sizedCount", &MediaTotals::sized_count));
};

template <>
struct JsonRecord<LibraryProfile> {
  static constexpr std::string_view kName = "LibraryProfile";
  static constexpr auto kFields =
      std::make_tuple(field("id", &LibraryProfile::id), field("name", &LibraryProfile::name),
                      field("slug", &LibraryProfile::slug));
};

template <>
struct JsonRecord<RemoveFolderResult> {
  static constexpr std::string_view kName = "RemoveFolderResult";
  static constexpr auto kFields =
      std::make_tuple(field("removedFromList", &RemoveFolderResult::removed_from_list),
                      field("purgedMediaCount", &RemoveFolderResult::purged_media_count));
};

template <>
struct JsonRecord<DiskUsage> {
  static constexpr std::string_view kName = "DiskUsage";
  static constexpr auto kFields = std::make_tuple(field("usedBytes", &DiskUsage::used_bytes),
                                                  field("totalBytes", &DiskUsage::total_bytes));
};

template <>
struct JsonRecord<ScanProgress> {
  static constexpr std::string_view kName = "ScanProgress";
  static constexpr auto kFields = std::make_tuple(
      field("sessionId", &ScanProgress::session_id), field("phase", &ScanProgress::phase),
      field("done", &ScanProgress::done), field("total", &ScanProgress::total),
      field("currentPath", &ScanProgress::current_path),
      field("itemsPerSec", &ScanProgress::items_per_sec), field("code", &ScanProgress::code));
};

}  // namespace sorvi
