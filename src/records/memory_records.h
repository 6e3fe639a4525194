#pragma once
// The records of the memories screen's figures: memory buckets counted over the whole
// catalogue, the media of one bucket, and the places the library was taken at.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_codec.h"
#include "records/media_filter.h"
#include "records/media_item.h"

namespace sorvi {

// Which buckets to list. `kind`: "timeline", "places", "moments", "trips" or "events".
// Timeline buckets come a page of months at a time, newest first: the months before
// `beforeMonth` ("YYYY-MM"; absent: from the newest). The filter applies to every kind
// but trips and events, which the core groups over the whole library.
struct MemoryBucketQuery {
  std::string kind;
  MediaFilter filter;
  std::optional<std::string> before_month;
};

// One memory bucket with its figures over every item it holds.
struct MemoryBucketSummary {
  // The key its chosen cover is stored under: "timeline:" month "|" label (or
  // "_general"), "place:" place text, "moment:" label, "trip:" trip id, "event:" album
  // id.
  std::string id;
  std::string kind;
  std::optional<std::string> month_key;    // timeline: "YYYY-MM"
  std::optional<std::string> scene_label;  // timeline (null: unlabelled) and moments
  std::optional<std::string> place_key;    // places: "City, Country"
  std::optional<std::string> title;        // trips and events: the core's title
  std::int64_t item_count = 0;
  std::int64_t photo_count = 0;  // every item that is not a video
  std::int64_t video_count = 0;
  std::int64_t face_count = 0;  // faces over all its items
  std::optional<std::string> first_captured_at;
  std::optional<std::string> last_captured_at;
  std::optional<std::string> place_label;  // the most frequent place text
  std::optional<double> score;             // events
  std::vector<std::int64_t> media_ids;     // trips and events, in capture order
  std::vector<MediaItem> covers;           // the cover, then up to three more
};

struct MemoryBucketPage {
  std::vector<MemoryBucketSummary> buckets;
  // How many buckets of the kind there are before the list is cut (timeline: on this
  // page, before the cut of each month).
  std::int64_t total = 0;
  // Timeline: what to send as beforeMonth for the next, older page; null at the end.
  std::optional<std::string> next_before_month;
};

// Which media of one bucket to list, newest first: the bucket's key fields as listed
// (kind, monthKey, sceneLabel, placeKey, mediaIds), the screen's filter, and the page.
struct MemoryBucketMediaQuery {
  std::string kind;
  std::optional<std::string> month_key;
  std::optional<std::string> scene_label;
  std::optional<std::string> place_key;
  std::vector<std::int64_t> media_ids;
  MediaFilter filter;
  std::int64_t offset = 0;
  std::int64_t limit = 0;
};

// The media taken at one place: a place text ("" when the items have none) and, for
// items with a position, the position's cell (latitude and longitude rounded to a
// tenth) with the mean position of its items; items without a position carry none.
struct PlaceSpot {
  std::string place;
  std::optional<double> lat;
  std::optional<double> lon;
  std::int64_t count = 0;
};

struct MemoryPlaces {
  // Distinct places: city-and-country pairs, and cells of positions without a name.
  std::int64_t place_count = 0;
  std::vector<PlaceSpot> spots;  // most items first
};

// The map's places over every item the filter keeps (the spots of MemoryPlaces), and
// the located items furthest north, south, east and west.
struct MapPlaces {
  std::vector<PlaceSpot> spots;  // most items first
  std::optional<MediaItem> northernmost;
  std::optional<MediaItem> southernmost;
  std::optional<MediaItem> easternmost;
  std::optional<MediaItem> westernmost;
};

template <>
struct JsonRecord<MemoryBucketQuery> {
  static constexpr std::string_view kName = "MemoryBucketQuery";
  static constexpr auto kFields = std::make_tuple(
      field("kind", &MemoryBucketQuery::kind),
      field("filter", &MemoryBucketQuery::filter).defaulted().may_be_left_off(),
      field("beforeMonth", &MemoryBucketQuery::before_month).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<MemoryBucketSummary> {
  static constexpr std::string_view kName = "MemoryBucketSummary";
  static constexpr auto kFields = std::make_tuple(
      field("id", &MemoryBucketSummary::id), field("kind", &MemoryBucketSummary::kind),
      field("monthKey", &MemoryBucketSummary::month_key),
      field("sceneLabel", &MemoryBucketSummary::scene_label),
      field("placeKey", &MemoryBucketSummary::place_key), field("title", &MemoryBucketSummary::title),
      field("itemCount", &MemoryBucketSummary::item_count),
      field("photoCount", &MemoryBucketSummary::photo_count),
      field("videoCount", &MemoryBucketSummary::video_count),
      field("faceCount", &MemoryBucketSummary::face_count),
      field("firstCapturedAt", &MemoryBucketSummary::first_captured_at),
      field("lastCapturedAt", &MemoryBucketSummary::last_captured_at),
      field("placeLabel", &MemoryBucketSummary::place_label), field("score", &MemoryBucketSummary::score),
      field("mediaIds", &MemoryBucketSummary::media_ids), field("covers", &MemoryBucketSummary::covers));
};

template <>
struct JsonRecord<MemoryBucketPage> {
  static constexpr std::string_view kName = "MemoryBucketPage";
  static constexpr auto kFields =
      std::make_tuple(field("buckets", &MemoryBucketPage::buckets),
                      field("total", &MemoryBucketPage::total),
                      field("nextBeforeMonth", &MemoryBucketPage::next_before_month));
};

template <>
struct JsonRecord<MemoryBucketMediaQuery> {
  static constexpr std::string_view kName = "MemoryBucketMediaQuery";
  static constexpr auto kFields = std::make_tuple(
      field("kind", &MemoryBucketMediaQuery::kind),
      field("monthKey", &MemoryBucketMediaQuery::month_key).defaulted().may_be_left_off(),
      field("sceneLabel", &MemoryBucketMediaQuery::scene_label).defaulted().may_be_left_off(),
      field("placeKey", &MemoryBucketMediaQuery::place_key).defaulted().may_be_left_off(),
      field("mediaIds", &MemoryBucketMediaQuery::media_ids).defaulted().may_be_left_off(),
      field("filter", &MemoryBucketMediaQuery::filter).defaulted().may_be_left_off(),
      field("offset", &MemoryBucketMediaQuery::offset),
      field("limit", &MemoryBucketMediaQuery::limit));
};

template <>
struct JsonRecord<PlaceSpot> {
  static constexpr std::string_view kName = "PlaceSpot";
  static constexpr auto kFields =
      std::make_tuple(field("place", &PlaceSpot::place), field("lat", &PlaceSpot::lat),
                      field("lon", &PlaceSpot::lon), field("count", &PlaceSpot::count));
};

template <>
struct JsonRecord<MemoryPlaces> {
  static constexpr std::string_view kName = "MemoryPlaces";
  static constexpr auto kFields = std::make_tuple(
      field("placeCount", &MemoryPlaces::place_count), field("spots", &MemoryPlaces::spots));
};

template <>
struct JsonRecord<MapPlaces> {
  static constexpr std::string_view kName = "MapPlaces";
  static constexpr auto kFields = std::make_tuple(
      field("spots", &MapPlaces::spots), field("northernmost", &MapPlaces::northernmost),
      field("southernmost", &MapPlaces::southernmost),
      field("easternmost", &MapPlaces::easternmost), field("westernmost", &MapPlaces::westernmost));
};

}  // namespace sorvi
