/*
 * Finds the folder of the image-text model set, checks that it is complete and fetches what is
 * unusable. Fetching walks kClipModelFiles in order, tests each file against its least size,
 * downloads it if it falls short, validates the ONNX ones, and ends with the same folder check
 * that clip_models_ready uses. One process-wide mutex covers that whole walk, while the plain
 * checks take no lock and may therefore see a set that is still being fetched.
 */
#include "core/ai/clip_models.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "base/context_messages.h"
#include "core/ai/folders.h"
#include "base/text.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

// Caps the size handed to validation: a ".onnx.data" file needs 400,000,000 bytes to be skipped as
// usable, but is validated with min(400,000,000, 500,000) = 500,000.
constexpr std::uint64_t kValidatedMinBytes = 500'000;

// Held for a whole preparation, downloads included: a second caller waits for the files
// the first is fetching instead of fetching them again into the same part files.
std::mutex& clip_set_mutex() {
  static std::mutex mutex;
  return mutex;
}

bool is_onnx_file(std::string_view name) {
  return name.ends_with(".onnx") || name.ends_with(".onnx.data");
}

}  // namespace

std::uint64_t clip_model_min_bytes(std::string_view name) {
  if (name.ends_with(".onnx.data")) return 400'000'000;
  if (name.ends_with(".onnx")) return 500'000;
  return 100;
}

fs::path clip_model_dir(const fs::path& data_dir) {
  return data_dir / "models" / "clip" / "mobileclip2_s3";
}

std::string ClipModelError::text() const {
  switch (kind) {
    case Kind::folder_not_found:
      return fmt::format(
          "Model folder not found, generate it with `uv run pull_onnx.py -h`. '{}'",
          display_path(folder));
    case Kind::missing_file:
      return fmt::format("Missing model file '{}' in folder '{}'", file_name, display_path(folder));
  }
  return {};
}

std::expected<void, ClipModelError> verify_clip_model_folder(const fs::path& folder) {
  std::error_code error;
  (void)fs::status(folder, error);
  // An error reading the folder's status counts as not found too. A plain file at this path
  // passes, and the first name is then reported missing.
  if (error || !fs::exists(folder, error))
    return std::unexpected(ClipModelError{ClipModelError::Kind::folder_not_found, folder, {}});
  for (std::string_view name : kClipModelFiles) {
    // symlink_status: a link counts as missing, as a directory does.
    if (!fs::is_regular_file(fs::symlink_status(folder / name, error))) {
      return std::unexpected(
          ClipModelError{ClipModelError::Kind::missing_file, folder, std::string(name)});
    }
  }
  return {};
}

bool clip_models_ready(const fs::path& data_dir) {
  return verify_clip_model_folder(clip_model_dir(data_dir)).has_value();
}

namespace {

Status fetch_clip_models(const fs::path& data_dir, const ModelProgress* progress,
                         const AiSettings& settings) {
  const fs::path folder = clip_model_dir(data_dir);
  if (Status made = create_folder(folder); !made) return made;

  for (std::string_view name : kClipModelFiles) {
    const fs::path path = folder / name;
    const std::uint64_t min_bytes = clip_model_min_bytes(name);
    // Usable files are skipped, so a call after a failure carries on from the first unusable file.
    if (model_file_usable(path, min_bytes)) continue;
    const ModelSource source = settings.models.clip_file(name);
    std::fprintf(stderr, "[clip] downloading %s -> %s\n", source.url.c_str(),
                 display_path(path).c_str());
    if (Status fetched = download_model_file(source, path, name, progress, settings.download);
        !fetched) {
      return fail(std::move(fetched.error()).with_context(context_download(source.url)()));
    }
    // Only a fresh download is validated; a file skipped above was judged by model_file_usable
    // alone.
    if (is_onnx_file(name)) {
      if (Status valid = validate_model_file(path, std::min(min_bytes, kValidatedMinBytes), name);
          !valid) {
        return valid;
      }
    }
  }
  if (auto verified = verify_clip_model_folder(folder); !verified)
    return fail(AppError(verified.error().text()));
  return {};
}

}  // namespace

Status ensure_clip_models(const fs::path& data_dir, const ModelProgress* progress,
                          const AiSettings& settings) {
  // The mutex is not recursive: nothing called during the fetch, `progress` included, may call
  // this function on the same thread.
  std::lock_guard serialised(clip_set_mutex());
  Status fetched = fetch_clip_models(data_dir, progress, settings);
  if (fetched) return fetched;
  // Shown to the user as it stands: what failed in their words, the cause after it.
  return fail(AppError(fmt::format("{}: {}", kClipModelsFailure, fetched.error().full_text())));
}

}  // namespace sorvi::ai
