#pragma once
// A loopback model store and AI settings that fetch from it, without pauses between
// attempts, for tests of the model sets and the prefetch; plus a maker of ZIP archives.

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/ai/ai_settings.h"
#include "testing/loopback_store.h"
#include "testing/scratch_dir.h"

namespace sorvi::testing {

inline ai::AiSettings settings_for_store(const LoopbackStore& store) {
  ai::AiSettings settings;
  settings.models = ai::model_sources_at(store.base() + "/models", ai::ModelSources{});
  settings.download.allow_loopback_http = true;
  settings.download.read_timeout = std::chrono::seconds(1);
  settings.download.sleep = [](std::chrono::milliseconds) {};
  return settings;
}

// Bytes of the given size that do not begin with a Git LFS pointer.
inline std::string model_bytes(std::size_t size) { return std::string(size, 'm'); }

// A file of `size` bytes that takes no room on disk.
inline void write_sparse(const std::filesystem::path& path, std::uintmax_t size) {
  write_file(path, "model");
  std::filesystem::resize_file(path, size);
}

// A ZIP archive holding the entries (name, bytes), deflated, as bytes.
inline std::string zip_of(const std::filesystem::path& scratch,
                          const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::filesystem::path path = scratch / "made.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return {};
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW) < 0) zip_source_free(source);
  }
  zip_close(archive);
  return read_file(path);
}

}  // namespace sorvi::testing
