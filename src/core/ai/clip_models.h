#pragma once
// The image-text model set: nine files of an ONNX export of MobileCLIP2-S3 in the
// OpenCLIP layout, in "models/clip/mobileclip2_s3" inside the data directory. The
// image-text worker reads them itself from the folder it is given.
//
// Preparations of the set are serialised inside the process; safe from any thread.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"
#include "core/ai/model_download.h"

namespace sorvi::ai {

// The files, in the order they are handled.
inline constexpr std::array<std::string_view, 9> kClipModelFiles = {
    "model_config.json", "open_clip_config.json", "special_tokens_map.json",
    "text.onnx",         "tokenizer.json",        "tokenizer_config.json",
    "visual.onnx",       "text.onnx.data",        "visual.onnx.data",
};

// The least size a file must have to be usable: 400,000,000 bytes for ".onnx.data",
// 500,000 for ".onnx", 100 for the rest.
std::uint64_t clip_model_min_bytes(std::string_view name);

std::filesystem::path clip_model_dir(const std::filesystem::path& data_dir);

// Why a model folder cannot be used.
struct ClipModelError {
  enum class Kind { folder_not_found, missing_file };
  Kind kind;
  std::filesystem::path folder;
  std::string file_name;  // for missing_file

  std::string text() const;
};

// The folder exists and each of the nine names is a regular file (sizes and contents
// are not examined); else the first thing missing.
std::expected<void, ClipModelError> verify_clip_model_folder(const std::filesystem::path& folder);

// verify_clip_model_folder of the data directory's folder, as a bool.
bool clip_models_ready(const std::filesystem::path& data_dir);

inline constexpr std::string_view kClipModelsFailure =
    "Could not download the image-text models";

// Fetches every file that is not usable, in order, stopping at the first failure. A
// failure is one message, "Could not download the image-text models: " and then the
// whole cause: "create {}" (the folder), "download {url}" over the download's error,
// the validation errors of ".onnx" and ".onnx.data" files, or the folder check's text.
// `progress` may be null.
Status ensure_clip_models(const std::filesystem::path& data_dir, const ModelProgress* progress,
                          const AiSettings& settings);

}  // namespace sorvi::ai
