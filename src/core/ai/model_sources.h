#pragma once
// Where the model files come from: settings of ours with compiled-in defaults. Each
// address may carry the SHA-256 its file must have; a download that does not match it
// is refused. A model store of one's own (a mirror, or a local server) can stand in for
// every address at once, keeping the digests.

#include <map>
#include <string>
#include <string_view>

#include "core/ai/model_download.h"

namespace sorvi::ai {

struct ModelSources {
  // The YuNet face detector, "face_detection_yunet_2023mar.onnx".
  ModelSource face_detector;
  // The face-recognition model pack "buffalo_s.zip" holding "w600k_mbf.onnx".
  ModelSource recognizer_archive;
  // The folder holding the nine image-text model files; a file's address is this, a
  // slash and its name.
  std::string clip_base;
  // Digests of image-text model files, by file name; a file without one is taken as
  // it comes (after the size and pointer checks).
  std::map<std::string, std::string, std::less<>> clip_sha256;

  ModelSource clip_file(std::string_view name) const;
};

// The compiled-in addresses.
ModelSources compiled_in_model_sources();

// The same files from a model store at `base`: "{base}/face_detection_yunet_2023mar.onnx",
// "{base}/buffalo_s.zip" and "{base}/mobileclip2_s3/{name}".
ModelSources model_sources_at(std::string_view base, ModelSources digests_from);

}  // namespace sorvi::ai
