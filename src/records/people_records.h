#pragma once
// Result records of the face and people commands.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_codec.h"

namespace sorvi {

// One detected face as the front end sees it.
struct FaceRecord {
  std::int64_t id = 0;
  std::int64_t media_item_id = 0;
  std::vector<float> bbox;  // [x, y, width, height]; empty when the stored box is unreadable
  std::optional<std::int64_t> person_id;
  std::optional<std::string> person_name;
  std::optional<double> match_confidence;
  std::optional<std::string> face_preview_path;
  std::optional<double> source_frame_secs;  // key left out when absent
};

// A row of the people overview: a named person or a cluster of unassigned faces.
struct TrombinoscopeRow {
  std::string row_kind;  // "named" or "unnamed_cluster"
  std::optional<std::int64_t> person_id;
  std::optional<std::string> display_name;
  std::int64_t face_count = 0;
  std::int64_t representative_face_id = 0;
  std::int64_t media_item_id = 0;
  std::string file_path;
  std::optional<std::string> thumbnail_path;
  std::string media_type;
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  std::vector<float> bbox;
  std::vector<std::int64_t> face_instance_ids;
  std::optional<std::string> face_preview_path;
  std::optional<std::string> social_category;  // key left out when absent
};

// The people overview as the kept groups of unnamed faces show it, at once: faces that
// came (or changed) since they were grouped are left out until their grouping.
struct KeptTrombinoscope {
  std::vector<TrombinoscopeRow> rows;
  bool complete = false;  // no face left out: the overview itself
};

struct CoOccurringPerson {
  std::int64_t person_id = 0;
  std::string display_name;
  std::int64_t shared_media_count = 0;
};

struct ManualPersonLink {
  std::int64_t person_id = 0;
  std::string display_name;
};

struct PersonSummary {
  std::int64_t id = 0;
  std::string display_name;
  std::int64_t face_count = 0;  // distinct media items showing the person
  std::optional<std::string> social_category;  // key left out when absent
};

// The people screens' counts over the whole catalogue.
struct PeopleFigures {
  std::int64_t face_count = 0;          // every detected face
  std::int64_t unnamed_face_count = 0;  // faces that belong to nobody
  std::int64_t photos_with_faces = 0;   // items the filter keeps with a face count above 0
};

struct FaceIndexResult {
  std::uint64_t count = 0;
  std::optional<std::string> frame_preview_path;
  std::optional<double> indexed_frame_secs;
};

struct FaceModelsStatus {
  bool yunet = false;
  bool recognizer = false;
};

template <>
struct JsonRecord<FaceRecord> {
  static constexpr std::string_view kName = "FaceRecord";
  static constexpr auto kFields = std::make_tuple(
      field("id", &FaceRecord::id), field("mediaItemId", &FaceRecord::media_item_id),
      field("bbox", &FaceRecord::bbox), field("personId", &FaceRecord::person_id),
      field("personName", &FaceRecord::person_name),
      field("matchConfidence", &FaceRecord::match_confidence),
      field("facePreviewPath", &FaceRecord::face_preview_path),
      field("sourceFrameSecs", &FaceRecord::source_frame_secs).omitted_when_absent());
};

template <>
struct JsonRecord<TrombinoscopeRow> {
  static constexpr std::string_view kName = "TrombinoscopeRow";
  static constexpr auto kFields = std::make_tuple(
      field("rowKind", &TrombinoscopeRow::row_kind), field("personId", &TrombinoscopeRow::person_id),
      field("displayName", &TrombinoscopeRow::display_name),
      field("faceCount", &TrombinoscopeRow::face_count),
      field("representativeFaceId", &TrombinoscopeRow::representative_face_id),
      field("mediaItemId", &TrombinoscopeRow::media_item_id),
      field("filePath", &TrombinoscopeRow::file_path),
      field("thumbnailPath", &TrombinoscopeRow::thumbnail_path),
      field("mediaType", &TrombinoscopeRow::media_type), field("width", &TrombinoscopeRow::width),
      field("height", &TrombinoscopeRow::height), field("bbox", &TrombinoscopeRow::bbox),
      field("faceInstanceIds", &TrombinoscopeRow::face_instance_ids),
      field("facePreviewPath", &TrombinoscopeRow::face_preview_path),
      field("socialCategory", &TrombinoscopeRow::social_category).omitted_when_absent());
};

template <>
struct JsonRecord<KeptTrombinoscope> {
  static constexpr std::string_view kName = "KeptTrombinoscope";
  static constexpr auto kFields = std::make_tuple(field("rows", &KeptTrombinoscope::rows),
                                                  field("complete", &KeptTrombinoscope::complete));
};

template <>
struct JsonRecord<CoOccurringPerson> {
  static constexpr std::string_view kName = "CoOccurringPerson";
  static constexpr auto kFields =
      std::make_tuple(field("personId", &CoOccurringPerson::person_id),
                      field("displayName", &CoOccurringPerson::display_name),
                      field("sharedMediaCount", &CoOccurringPerson::shared_media_count));
};

template <>
struct JsonRecord<ManualPersonLink> {
  static constexpr std::string_view kName = "ManualPersonLink";
  static constexpr auto kFields =
      std::make_tuple(field("personId", &ManualPersonLink::person_id),
                      field("displayName", &ManualPersonLink::display_name));
};

template <>
struct JsonRecord<PeopleFigures> {
  static constexpr std::string_view kName = "PeopleFigures";
  static constexpr auto kFields = std::make_tuple(
      field("faceCount", &PeopleFigures::face_count),
      field("unnamedFaceCount", &PeopleFigures::unnamed_face_count),
      field("photosWithFaces", &PeopleFigures::photos_with_faces));
};

template <>
struct JsonRecord<PersonSummary> {
  static constexpr std::string_view kName = "PersonSummary";
  static constexpr auto kFields = std::make_tuple(
      field("id", &PersonSummary::id), field("displayName", &PersonSummary::display_name),
      field("faceCount", &PersonSummary::face_count),
      field("socialCategory", &PersonSummary::social_category).omitted_when_absent());
};

template <>
struct JsonRecord<FaceIndexResult> {
  static constexpr std::string_view kName = "FaceIndexResult";
  static constexpr auto kFields =
      std::make_tuple(field("count", &FaceIndexResult::count),
                      field("framePreviewPath", &FaceIndexResult::frame_preview_path),
                      field("indexedFrameSecs", &FaceIndexResult::indexed_frame_secs));
};

template <>
struct JsonRecord<FaceModelsStatus> {
  static constexpr std::string_view kName = "FaceModelsStatus";
  static constexpr auto kFields = std::make_tuple(field("yunet", &FaceModelsStatus::yunet),
                                                  field("recognizer", &FaceModelsStatus::recognizer));
};

}  // namespace sorvi
