#pragma once
// MediaItem: one row of the catalogue's media_items table, as the indexing and AI jobs,
// the command handlers and the front end see it. Its 37 fields keep one order
// everywhere: the declaration below, the catalogue's select list, the row reader and
// the JSON object's keys.

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_codec.h"

namespace sorvi {

// The version of the sharpness measure behind `blur_score` (core/media/blur_score.h): 1
// was the variance of a Laplacian over the whole picture, 2 judges its crispest detail,
// 3 on the same scale sees a shake in any direction and measures a PNG at the size its
// JPEG would be measured at.
// The catalogue keeps the version beside each score, so that a score of an earlier
// measure is measured again by the next scan instead of being compared with current
// ones.
inline constexpr int kBlurScoreVersion = 3;

// The version of the reading of a video's capture time: 1 took the recording time from
// the container (video/recording_time.h); builds before it kept the file time, often
// the day the video was copied. 2 turns the container's UTC time into this machine's
// wall-clock time, as photos keep theirs, and disbelieves times in the future. The
// catalogue keeps the version beside each video row (video_time_version); a video row
// of an earlier version, or without one, is read again by the next scan, once.
inline constexpr int kVideoTimeVersion = 2;

struct MediaItem {
  std::int64_t id = 0;
  std::string file_path;
  std::string file_name;
  std::optional<std::int64_t> file_size;
  std::optional<std::string> file_hash;
  std::string media_type;
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  std::optional<std::string> captured_at;
  std::optional<double> gps_lat;
  std::optional<double> gps_lon;
  std::optional<std::string> camera_make;
  std::optional<std::string> camera_model;
  std::optional<std::string> lens;
  std::optional<std::int32_t> iso;
  std::optional<double> aperture;
  std::optional<std::string> shutter_speed;
  std::optional<double> focal_length;
  std::optional<double> duration_secs;
  std::optional<std::string> thumbnail_path;
  std::optional<std::string> phash;
  std::optional<double> blur_score;
  std::optional<double> aesthetic_score;
  std::optional<std::string> scene_tags;  // JSON text, carried as an opaque string
  std::optional<std::string> indoor_outdoor;
  std::optional<std::int32_t> face_count;
  std::optional<std::string> transcript;
  std::optional<std::string> place_country;
  std::optional<std::string> place_city;
  std::optional<std::string> indexed_at;
  std::optional<std::string> modified_at;
  bool is_protected = false;
  std::optional<std::string> curation_label;
  std::optional<std::int64_t> cleanup_reviewed_at;
  std::optional<double> highlight_score;
  bool is_duplicate_extra = false;
  std::string capture_kind = "camera";

  friend bool operator==(const MediaItem&, const MediaItem&) = default;
};

template <>
struct JsonRecord<MediaItem> {
  static constexpr std::string_view kName = "MediaItem";
  static constexpr auto kFields = std::make_tuple(
      field("id", &MediaItem::id), field("filePath", &MediaItem::file_path),
      field("fileName", &MediaItem::file_name), field("fileSize", &MediaItem::file_size),
      field("fileHash", &MediaItem::file_hash), field("mediaType", &MediaItem::media_type),
      field("width", &MediaItem::width), field("height", &MediaItem::height),
      field("capturedAt", &MediaItem::captured_at), field("gpsLat", &MediaItem::gps_lat),
      field("gpsLon", &MediaItem::gps_lon), field("cameraMake", &MediaItem::camera_make),
      field("cameraModel", &MediaItem::camera_model), field("lens", &MediaItem::lens),
      field("iso", &MediaItem::iso), field("aperture", &MediaItem::aperture),
      field("shutterSpeed", &MediaItem::shutter_speed),
      field("focalLength", &MediaItem::focal_length),
      field("durationSecs", &MediaItem::duration_secs),
      field("thumbnailPath", &MediaItem::thumbnail_path), field("phash", &MediaItem::phash),
      field("blurScore", &MediaItem::blur_score),
      field("aestheticScore", &MediaItem::aesthetic_score),
      field("sceneTags", &MediaItem::scene_tags),
      field("indoorOutdoor", &MediaItem::indoor_outdoor),
      field("faceCount", &MediaItem::face_count), field("transcript", &MediaItem::transcript),
      field("placeCountry", &MediaItem::place_country),
      field("placeCity", &MediaItem::place_city), field("indexedAt", &MediaItem::indexed_at),
      field("modifiedAt", &MediaItem::modified_at),
      field("isProtected", &MediaItem::is_protected),
      field("curationLabel", &MediaItem::curation_label),
      field("cleanupReviewedAt", &MediaItem::cleanup_reviewed_at),
      field("highlightScore", &MediaItem::highlight_score),
      field("isDuplicateExtra", &MediaItem::is_duplicate_extra),
      field("captureKind", &MediaItem::capture_kind));
};

}  // namespace sorvi
