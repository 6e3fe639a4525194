#pragma once
// MediaFilter: the library filter the front end sends (21 fields, all optional or
// lists, so an empty object selects everything). The reader keeps every text exactly
// as sent; trimming and case folding belong to the catalogue's translation to SQL.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_codec.h"

namespace sorvi {

struct MediaFilter {
  std::optional<std::string> media_type;
  std::optional<std::string> indoor_outdoor;
  std::optional<double> min_blur;
  std::optional<double> max_blur;
  std::optional<double> min_aesthetic;
  std::optional<bool> has_people;
  std::optional<std::int64_t> person_id;
  std::vector<std::int64_t> person_ids;
  std::optional<std::string> place_country;
  std::optional<std::string> place_city;
  std::optional<std::string> captured_after;
  std::optional<std::string> captured_before;
  std::optional<std::string> user_tag;
  std::optional<std::string> smart_label;
  std::optional<std::int64_t> min_video_size_bytes;
  std::optional<double> min_duration_secs;
  std::optional<bool> is_protected;
  std::optional<std::string> curation_label;
  std::vector<std::int64_t> id_in;
  std::optional<std::string> capture_kind;
  std::vector<std::string> exclude_capture_kinds;

  friend bool operator==(const MediaFilter&, const MediaFilter&) = default;
};

template <>
struct JsonRecord<MediaFilter> {
  static constexpr std::string_view kName = "MediaFilter";
  // Optional fields may be absent from an object; in the array form only the fields
  // added later in the filter's life may be left off the end.
  static constexpr auto kFields = std::make_tuple(
      field("mediaType", &MediaFilter::media_type).defaulted(),
      field("indoorOutdoor", &MediaFilter::indoor_outdoor).defaulted(),
      field("minBlur", &MediaFilter::min_blur).defaulted(),
      field("maxBlur", &MediaFilter::max_blur).defaulted(),
      field("minAesthetic", &MediaFilter::min_aesthetic).defaulted(),
      field("hasPeople", &MediaFilter::has_people).defaulted(),
      field("personId", &MediaFilter::person_id).defaulted(),
      field("personIds", &MediaFilter::person_ids).defaulted().may_be_left_off(),
      field("placeCountry", &MediaFilter::place_country).defaulted(),
      field("placeCity", &MediaFilter::place_city).defaulted(),
      field("capturedAfter", &MediaFilter::captured_after).defaulted(),
      field("capturedBefore", &MediaFilter::captured_before).defaulted(),
      field("userTag", &MediaFilter::user_tag).defaulted(),
      field("smartLabel", &MediaFilter::smart_label).defaulted(),
      field("minVideoSizeBytes", &MediaFilter::min_video_size_bytes).defaulted().may_be_left_off(),
      field("minDurationSecs", &MediaFilter::min_duration_secs).defaulted().may_be_left_off(),
      field("isProtected", &MediaFilter::is_protected).defaulted().may_be_left_off(),
      field("curationLabel", &MediaFilter::curation_label).defaulted(),
      field("idIn", &MediaFilter::id_in).defaulted().may_be_left_off(),
      field("captureKind", &MediaFilter::capture_kind).defaulted().may_be_left_off(),
      field("excludeCaptureKinds", &MediaFilter::exclude_capture_kinds).defaulted().may_be_left_off());
};

}  // namespace sorvi
