#pragma once
// Result records of grouping, clean-up, file operations, places and export presets.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_codec.h"
#include "records/media_item.h"

namespace sorvi {

// A group of duplicate, near-duplicate or burst media.
struct DuplicateGroup {
  std::string id;
  std::vector<MediaItem> items;
  std::optional<std::int64_t> best_id;
  std::string reason;  // "exact_duplicate", "near_duplicate" or "burst"
  // How alike the members are: "high", "medium" or "low".
  std::string confidence;
};

// A member of a duplicate group as the page's figures and its list of stacks read it:
// which item, the bytes it takes, and whether it is a favourite (never moved aside).
// The keys are MediaItem's, so the page reads either with the same code.
struct DuplicateMember {
  std::int64_t id = 0;
  std::optional<std::int64_t> file_size;
  bool is_protected = false;
};

// A DuplicateGroup with its members as DuplicateMember: a few bytes a member instead of
// the whole item, for a page that needs the members' records only once it shows them.
struct DuplicateOutline {
  std::string id;
  std::vector<DuplicateMember> items;
  std::optional<std::int64_t> best_id;
  std::string reason;
  std::string confidence;
};

struct EventAlbum {
  std::string id;
  std::string title;
  std::optional<std::string> start_at;
  std::optional<std::string> end_at;
  std::vector<std::int64_t> media_ids;
  double score = 0;
  std::optional<std::string> place_label;
  std::uint64_t item_count = 0;
};

struct TripCluster {
  std::string id;  // "trip:" and 16 hexadecimal digits
  std::string title;
  std::optional<std::string> start_at;
  std::optional<std::string> end_at;
  std::vector<std::int64_t> media_ids;
  double centroid_lat = 0;
  double centroid_lon = 0;
  std::optional<std::string> place_label;
  std::uint64_t item_count = 0;
};

// One recorded run of a clean-up recipe.
struct RecipeRun {
  std::int64_t id = 0;
  std::string recipe_id;
  std::int64_t started_at = 0;  // Unix seconds
  std::optional<std::int64_t> finished_at;
  bool ok = false;
  std::optional<std::string> detail;
  std::int64_t affected_count = 0;
};

struct ExportPreset {
  std::int64_t id = 0;
  std::string name;
  std::string pattern;
  std::string criteria_json;  // JSON text, sent as one string
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct CleanupHubStats {
  std::int64_t blurry_count = 0;
  std::int64_t blurry_bytes = 0;
  std::int64_t large_video_count = 0;
  std::int64_t large_video_bytes = 0;
};

struct OperationManifestSummary {
  std::string id;
  std::string created_at;
  // Of the operation's first own file ("copy", "move", "archive"); "operation" when
  // there is none.
  std::string action;
  std::uint64_t file_count = 0;  // the files it copied, moved or archived itself
  // The files that stood at its targets and were moved into the archive to make room.
  std::uint64_t moved_aside_count = 0;
  bool can_undo = false;
  bool undone = false;
  // Undone, but the catalogue entries of some files that came back still wait to be
  // put back (at the next file operation, or at start).
  bool partly_undone = false;
};

// A built-in path template.
struct SortTemplate {
  std::string id;
  std::string label;
  std::string pattern;
};

struct PlaceCoordinate {
  std::string label;
  double lat = 0;
  double lon = 0;
};

template <>
struct JsonRecord<DuplicateGroup> {
  static constexpr std::string_view kName = "DuplicateGroup";
  static constexpr auto kFields = std::make_tuple(
      field("id", &DuplicateGroup::id), field("items", &DuplicateGroup::items),
      field("bestId", &DuplicateGroup::best_id), field("reason", &DuplicateGroup::reason),
      field("confidence", &DuplicateGroup::confidence));
};

template <>
struct JsonRecord<DuplicateMember> {
  static constexpr std::string_view kName = "DuplicateMember";
  static constexpr auto kFields = std::make_tuple(
      field("id", &DuplicateMember::id), field("fileSize", &DuplicateMember::file_size),
      field("isProtected", &DuplicateMember::is_protected));
};

template <>
struct JsonRecord<DuplicateOutline> {
  static constexpr std::string_view kName = "DuplicateOutline";
  static constexpr auto kFields = std::make_tuple(
      field("id", &DuplicateOutline::id), field("items", &DuplicateOutline::items),
      field("bestId", &DuplicateOutline::best_id), field("reason", &DuplicateOutline::reason),
      field("confidence", &DuplicateOutline::confidence));
};

template <>
struct JsonRecord<EventAlbum> {
  static constexpr std::string_view kName = "EventAlbum";
  static constexpr auto kFields = std::make_tuple(
      field("id", &EventAlbum::id), field("title", &EventAlbum::title),
      field("startAt", &EventAlbum::start_at), field("endAt", &EventAlbum::end_at),
      field("mediaIds", &EventAlbum::media_ids), field("score", &EventAlbum::score),
      field("placeLabel", &EventAlbum::place_label), field("itemCount", &EventAlbum::item_count));
};

template <>
struct JsonRecord<TripCluster> {
  static constexpr std::string_view kName = "TripCluster";
  static constexpr auto kFields = std::make_tuple(
      field("id", &TripCluster::id), field("title", &TripCluster::title),
      field("startAt", &TripCluster::start_at), field("endAt", &TripCluster::end_at),
      field("mediaIds", &TripCluster::media_ids), field("centroidLat", &TripCluster::centroid_lat),
      field("centroidLon", &TripCluster::centroid_lon),
      field("placeLabel", &TripCluster::place_label), field("itemCount", &TripCluster::item_count));
};

template <>
struct JsonRecord<RecipeRun> {
  static constexpr std::string_view kName = "RecipeRun";
  static constexpr auto kFields = std::make_tuple(
      field("id", &RecipeRun::id), field("recipeId", &RecipeRun::recipe_id),
      field("startedAt", &RecipeRun::started_at), field("finishedAt", &RecipeRun::finished_at),
      field("ok", &RecipeRun::ok), field("detail", &RecipeRun::detail),
      field("affectedCount", &RecipeRun::affected_count));
};

template <>
struct JsonRecord<ExportPreset> {
  static constexpr std::string_view kName = "ExportPreset";
  static constexpr auto kFields = std::make_tuple(
      field("id", &ExportPreset::id), field("name", &ExportPreset::name),
      field("pattern", &ExportPreset::pattern), field("criteriaJson", &ExportPreset::criteria_json),
      field("createdAt", &ExportPreset::created_at), field("updatedAt", &ExportPreset::updated_at));
};

template <>
struct JsonRecord<CleanupHubStats> {
  static constexpr std::string_view kName = "CleanupHubStats";
  static constexpr auto kFields =
      std::make_tuple(field("blurryCount", &CleanupHubStats::blurry_count),
                      field("blurryBytes", &CleanupHubStats::blurry_bytes),
                      field("largeVideoCount", &CleanupHubStats::large_video_count),
                      field("largeVideoBytes", &CleanupHubStats::large_video_bytes));
};

template <>
struct JsonRecord<OperationManifestSummary> {
  static constexpr std::string_view kName = "OperationManifestSummary";
  static constexpr auto kFields =
      std::make_tuple(field("id", &OperationManifestSummary::id),
                      field("createdAt", &OperationManifestSummary::created_at),
                      field("action", &OperationManifestSummary::action),
                      field("fileCount", &OperationManifestSummary::file_count),
                      field("movedAsideCount", &OperationManifestSummary::moved_aside_count),
                      field("canUndo", &OperationManifestSummary::can_undo),
                      field("undone", &OperationManifestSummary::undone),
                      field("partlyUndone", &OperationManifestSummary::partly_undone));
};

template <>
struct JsonRecord<SortTemplate> {
  static constexpr std::string_view kName = "SortTemplate";
  static constexpr auto kFields =
      std::make_tuple(field("id", &SortTemplate::id), field("label", &SortTemplate::label),
                      field("pattern", &SortTemplate::pattern));
};

template <>
struct JsonRecord<PlaceCoordinate> {
  static constexpr std::string_view kName = "PlaceCoordinate";
  static constexpr auto kFields =
      std::make_tuple(field("label", &PlaceCoordinate::label), field("lat", &PlaceCoordinate::lat),
                      field("lon", &PlaceCoordinate::lon));
};

}  // namespace sorvi
