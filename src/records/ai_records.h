#pragma once
// Status and progress records of the on-device AI.

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_codec.h"

namespace sorvi {

// Result of ai_prefetch_status_cmd and payload of "ai-prefetch-done".
struct AiPrefetchStatus {
  bool running = false;
  bool face_ready = false;
  bool clip_ready = false;
  bool python_ready = false;
  std::optional<std::string> last_error;
  // The last failure was for want of a Python 3.9 or newer that makes environments:
  // what the user must install, rather than a download to try again.
  bool python_missing = false;
};

// Payload of "model-download-progress".
struct ModelDownloadProgress {
  std::string label;
  std::uint64_t bytes_done = 0;
  std::optional<std::uint64_t> bytes_total;
  std::string phase;  // "venv", "models" or "download"
};

template <>
struct JsonRecord<AiPrefetchStatus> {
  static constexpr std::string_view kName = "AiPrefetchStatus";
  static constexpr auto kFields = std::make_tuple(
      field("running", &AiPrefetchStatus::running), field("faceReady", &AiPrefetchStatus::face_ready),
      field("clipReady", &AiPrefetchStatus::clip_ready),
      field("pythonReady", &AiPrefetchStatus::python_ready),
      field("lastError", &AiPrefetchStatus::last_error),
      field("pythonMissing", &AiPrefetchStatus::python_missing).defaulted().may_be_left_off());
};

template <>
struct JsonRecord<ModelDownloadProgress> {
  static constexpr std::string_view kName = "ModelDownloadProgress";
  static constexpr auto kFields = std::make_tuple(
      field("label", &ModelDownloadProgress::label),
      field("bytesDone", &ModelDownloadProgress::bytes_done),
      field("bytesTotal", &ModelDownloadProgress::bytes_total),
      field("phase", &ModelDownloadProgress::phase));
};

}  // namespace sorvi
