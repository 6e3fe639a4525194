#pragma once
// The face model set: the YuNet detector and the face recogniser, which is taken out
// of a model-pack archive. Both live in "models/face" inside the data directory.
//
// Preparations of the set are serialised inside the process (the prefetch, a face
// command and the enrichment job may ask at once); safe from any thread.

#include <filesystem>
#include <string_view>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"
#include "core/ai/model_download.h"
#include "records/people_records.h"

namespace sorvi::ai {

inline constexpr std::uint64_t kFaceDetectorMinBytes = 200'000;
inline constexpr std::uint64_t kFaceRecognizerMinBytes = 5'000'000;

std::filesystem::path face_model_dir(const std::filesystem::path& data_dir);
std::filesystem::path yunet_model_path(const std::filesystem::path& data_dir);
std::filesystem::path recognizer_model_path(const std::filesystem::path& data_dir);

// Whether each file passes the usable test; never fails.
FaceModelsStatus face_models_status(const std::filesystem::path& data_dir);

inline constexpr std::string_view kFaceModelsFailure =
    "Sorvi could not download the face models it needs to find people. Check your internet "
    "connection, then try again.";

// Fetches whatever is not usable. A failure is one message, kFaceModelsFailure, " Cause: "
// and then the whole cause: "create {}" (the folder), "download YuNet ONNX" or
// "download buffalo_s.zip" over the download's error, the detector's validation errors,
// or "extract w600k_mbf.onnx from buffalo_s.zip" over what went wrong with the archive.
// `progress` may be null.
Status ensure_face_models(const std::filesystem::path& data_dir, const ModelProgress* progress,
                          const AiSettings& settings);

}  // namespace sorvi::ai
