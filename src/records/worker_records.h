#pragma once
// The JSON lines exchanged with the Python workers. The workers' answers are read with
// read_json_line (base/json_codec.h): unknown keys are skipped; a repeated key, a
// wrong type, a missing required key and anything after the value are refused. The
// scripts write them with Python's json module; the line protocol of each worker is
// described beside its script.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/json_codec.h"

namespace sorvi {

// The first line of a face worker in stream mode.
struct FaceReadyLine {
  bool ready = false;
  std::optional<std::string> provider;
};

// One detected face: its box [x, y, width, height] in pixels of the upright image and
// its embedding.
struct PythonFaceRecord {
  std::array<float, 4> bbox{};
  std::vector<float> embedding;
  std::optional<double> score;  // the detector's, 0..1; absent from older workers
};

// A stream worker's answer to one image.
struct FaceStreamResponse {
  std::vector<PythonFaceRecord> faces;
  std::optional<std::string> error;
};

// The only line of a one-shot face run.
struct PythonFaceResponse {
  std::string provider;
  std::vector<PythonFaceRecord> faces;
};

// The first line of an image-text worker in stream mode.
struct ClipReadyLine {
  bool ready = false;
  std::optional<std::string> provider;
};

// One scene label and its probability.
struct PythonClipLabel {
  std::string label;
  double score = 0.0;
};

// The image-text worker's answer to one image.
struct PythonClipItem {
  std::string image_path;
  std::vector<PythonClipLabel> smart_labels;
  std::optional<std::string> indoor_outdoor;
  std::optional<double> indoor_outdoor_confidence;
  std::optional<std::vector<double>> image_embedding;
  std::optional<std::string> error;
};

// The only line of a query run: the text's embedding.
struct EmbedQueryResponse {
  std::vector<double> query_embedding;
};

// One scene label the image-text worker scores: its slug and its prompt.
struct ClipTaxonomyEntry {
  std::string slug;
  std::string prompt;
};

// The first line sent to an image-text worker: where its models are and what to score.
struct ClipWorkerConfig {
  std::string model_dir;
  bool stream = true;
  std::vector<std::string> images;
  std::vector<ClipTaxonomyEntry> taxonomy;
  std::vector<std::string> io_prompts;  // outdoor first, then indoor
  double min_score = 0.0;
  double min_relative_to_peak = 0.0;
  std::int64_t top_k = 0;
};

template <>
struct JsonRecord<FaceReadyLine> {
  static constexpr std::string_view kName = "FaceReadyLine";
  static constexpr auto kFields =
      std::make_tuple(field("ready", &FaceReadyLine::ready).defaulted(),
                      field("provider", &FaceReadyLine::provider).defaulted());
};

template <>
struct JsonRecord<PythonFaceRecord> {
  static constexpr std::string_view kName = "PythonFaceRecord";
  static constexpr auto kFields =
      std::make_tuple(field("bbox", &PythonFaceRecord::bbox),
                      field("embedding", &PythonFaceRecord::embedding),
                      field("score", &PythonFaceRecord::score).defaulted().omitted_when_absent());
};

template <>
struct JsonRecord<FaceStreamResponse> {
  static constexpr std::string_view kName = "FaceStreamResponse";
  static constexpr auto kFields =
      std::make_tuple(field("faces", &FaceStreamResponse::faces).defaulted(),
                      field("error", &FaceStreamResponse::error).defaulted());
};

template <>
struct JsonRecord<PythonFaceResponse> {
  static constexpr std::string_view kName = "PythonFaceResponse";
  static constexpr auto kFields = std::make_tuple(field("provider", &PythonFaceResponse::provider),
                                                  field("faces", &PythonFaceResponse::faces));
};

template <>
struct JsonRecord<ClipReadyLine> {
  static constexpr std::string_view kName = "ClipReadyLine";
  static constexpr auto kFields =
      std::make_tuple(field("ready", &ClipReadyLine::ready).defaulted(),
                      field("provider", &ClipReadyLine::provider).defaulted());
};

template <>
struct JsonRecord<PythonClipLabel> {
  static constexpr std::string_view kName = "PythonClipLabel";
  static constexpr auto kFields = std::make_tuple(field("label", &PythonClipLabel::label),
                                                  field("score", &PythonClipLabel::score));
};

template <>
struct JsonRecord<PythonClipItem> {
  static constexpr std::string_view kName = "PythonClipItem";
  static constexpr auto kFields = std::make_tuple(
      field("image_path", &PythonClipItem::image_path),
      field("smart_labels", &PythonClipItem::smart_labels).defaulted(),
      field("indoor_outdoor", &PythonClipItem::indoor_outdoor).defaulted(),
      field("indoor_outdoor_confidence", &PythonClipItem::indoor_outdoor_confidence).defaulted(),
      field("image_embedding", &PythonClipItem::image_embedding).defaulted(),
      field("error", &PythonClipItem::error).defaulted());
};

template <>
struct JsonRecord<EmbedQueryResponse> {
  static constexpr std::string_view kName = "EmbedQueryResponse";
  static constexpr auto kFields =
      std::make_tuple(field("query_embedding", &EmbedQueryResponse::query_embedding).defaulted());
};

template <>
struct JsonRecord<ClipTaxonomyEntry> {
  static constexpr std::string_view kName = "ClipTaxonomyEntry";
  static constexpr auto kFields = std::make_tuple(field("slug", &ClipTaxonomyEntry::slug),
                                                  field("prompt", &ClipTaxonomyEntry::prompt));
};

template <>
struct JsonRecord<ClipWorkerConfig> {
  static constexpr std::string_view kName = "ClipWorkerConfig";
  static constexpr auto kFields = std::make_tuple(
      field("model_dir", &ClipWorkerConfig::model_dir), field("stream", &ClipWorkerConfig::stream),
      field("images", &ClipWorkerConfig::images), field("taxonomy", &ClipWorkerConfig::taxonomy),
      field("io_prompts", &ClipWorkerConfig::io_prompts),
      field("min_score", &ClipWorkerConfig::min_score),
      field("min_relative_to_peak", &ClipWorkerConfig::min_relative_to_peak),
      field("top_k", &ClipWorkerConfig::top_k));
};

}  // namespace sorvi
