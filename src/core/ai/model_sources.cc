#include "core/ai/model_sources.h"

namespace sorvi::ai {

ModelSource ModelSources::clip_file(std::string_view name) const {
  ModelSource source{clip_base + "/" + std::string(name), std::nullopt};
  if (auto digest = clip_sha256.find(name); digest != clip_sha256.end())
    source.sha256 = digest->second;
  return source;
}

ModelSources compiled_in_model_sources() {
  ModelSources sources;
  sources.face_detector.url =
      "https://github.com/opencv/opencv_zoo/raw/main/models/face_detection_yunet/"
      "face_detection_yunet_2023mar.onnx";
  sources.recognizer_archive.url =
      "https://github.com/deepinsight/insightface/releases/download/v0.7/buffalo_s.zip";
  // The image-text export in the OpenCLIP layout. Our build machines cannot reach the
  // model hosts, so this address has not been fetched from here; SORVI_MODEL_STORE
  // points every model download at another store.
  sources.clip_base = "https://huggingface.co/plhery/mobileclip2-onnx/resolve/main/s3";
  return sources;
}

ModelSources model_sources_at(std::string_view base, ModelSources digests_from) {
  std::string root(base);
  while (root.ends_with('/')) root.pop_back();
  ModelSources sources = std::move(digests_from);
  sources.face_detector.url = root + "/face_detection_yunet_2023mar.onnx";
  sources.recognizer_archive.url = root + "/buffalo_s.zip";
  sources.clip_base = root + "/mobileclip2_s3";
  return sources;
}

}  // namespace sorvi::ai
