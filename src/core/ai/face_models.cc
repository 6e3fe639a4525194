#include "core/ai/face_models.h"

#include <fmt/format.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "base/context_messages.h"
#include "base/text.h"
#include "core/ai/folders.h"
#include "core/system/file_bytes.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDetectorName = "face_detection_yunet_2023mar.onnx";
constexpr std::string_view kRecognizerName = "w600k_mbf.onnx";
constexpr std::string_view kArchiveName = "buffalo_s.zip";
constexpr std::string_view kDetectorLabel = "YuNet ONNX";
constexpr std::string_view kRecognizerLabel = "Face recognizer ONNX";
constexpr std::size_t kCopyBlockBytes = 256 * 1024;

// Held for a whole preparation, downloads included: a second caller waits for the files
// the first is fetching instead of fetching them again into the same part files.
std::mutex& face_set_mutex() {
  static std::mutex mutex;
  return mutex;
}

struct ZipArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

AppError zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  AppError out(zip_error_strerror(&error));
  zip_error_fini(&error);
  return out;
}

// The archive entry's name with backslashes read as folder separators.
bool names_recognizer(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name.ends_with(kRecognizerName);
}

// Copies the entry's decompressed bytes into `target`, refusing more than `max_bytes`.
Status copy_entry(zip_t* archive, zip_uint64_t index, const fs::path& target,
                  std::uint64_t max_bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(AppError::from_errno(errno).with_context(context_create_file(target)()));
  system::FileDescriptor out(fd);
  const auto copy_failure = [](AppError cause) {
    return fail(std::move(cause).with_context("extract w600k_mbf.onnx"));
  };
  std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(archive, index, 0));
  if (!entry) return copy_failure(AppError(zip_strerror(archive)));
  std::vector<char> block(kCopyBlockBytes);
  std::uint64_t copied = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), block.data(), block.size());
    if (n < 0) return copy_failure(AppError(zip_file_strerror(entry.get())));
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    if (copied > max_bytes) {
      return copy_failure(AppError::format(
          "the entry unpacks to more than {} bytes; refusing an archive that large", max_bytes));
    }
    for (std::span<const char> rest(block.data(), static_cast<std::size_t>(n)); !rest.empty();) {
      const ssize_t written = ::write(out.get(), rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return copy_failure(AppError::from_errno(errno));
      rest = rest.subspan(static_cast<std::size_t>(written));
    }
  }
  if (Status closed = out.close(); !closed) return copy_failure(std::move(closed.error()));
  return {};
}

// Takes the recogniser out of the archive. The entry unpacks into a part file that is
// checked and only then renamed over the recogniser, so a reader never sees half a
// model.
Status extract_recognizer(const fs::path& archive_path, const fs::path& recognizer,
                          std::uint64_t max_bytes) {
  const int fd = ::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return fail(AppError::from_errno(errno).with_context(context_open_file(archive_path)()));
  int code = 0;
  std::unique_ptr<zip_t, ZipArchiveClose> archive(zip_fdopen(fd, ZIP_RDONLY, &code));
  if (!archive) {
    ::close(fd);  // zip_fdopen keeps the descriptor only when it succeeds
    return fail(zip_error_text(code).with_context("open zip"));
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    if (!name) return fail(AppError(zip_strerror(archive.get())).with_context("zip index"));
    if (!names_recognizer(name)) continue;

    const fs::path part = part_file_path(recognizer);
    Status taken = copy_entry(archive.get(), index, part, max_bytes);
    if (taken) taken = validate_model_file(part, kFaceRecognizerMinBytes, kRecognizerLabel);
    if (taken && ::rename(part.c_str(), recognizer.c_str()) != 0) {
      taken = fail(
          AppError::from_errno(errno).with_context(context_rename_part_file(part, recognizer)()));
    }
    if (!taken) {
      std::error_code ignored;  // the part file is made again by the next extraction
      fs::remove(part, ignored);
    }
    return taken;
  }
  return fail("w600k_mbf.onnx not found inside buffalo_s.zip");
}

}  // namespace

fs::path face_model_dir(const fs::path& data_dir) { return data_dir / "models" / "face"; }
fs::path yunet_model_path(const fs::path& data_dir) {
  return face_model_dir(data_dir) / kDetectorName;
}
fs::path recognizer_model_path(const fs::path& data_dir) {
  return face_model_dir(data_dir) / kRecognizerName;
}

FaceModelsStatus face_models_status(const fs::path& data_dir) {
  return FaceModelsStatus{
      .yunet = model_file_usable(yunet_model_path(data_dir), kFaceDetectorMinBytes),
      .recognizer = model_file_usable(recognizer_model_path(data_dir), kFaceRecognizerMinBytes),
  };
}

namespace {

Status fetch_face_models(const fs::path& data_dir, const ModelProgress* progress,
                         const AiSettings& settings) {
  const fs::path folder = face_model_dir(data_dir);
  if (Status made = create_folder(folder); !made) return made;

  const fs::path detector = yunet_model_path(data_dir);
  if (!model_file_usable(detector, kFaceDetectorMinBytes)) {
    std::fprintf(stderr, "[face] downloading YuNet model -> %s\n", display_path(detector).c_str());
    Status fetched = download_model_file(settings.models.face_detector, detector, kDetectorLabel,
                                         progress, settings.download);
    if (!fetched) return fail(std::move(fetched.error()).with_context("download YuNet ONNX"));
    if (Status valid = validate_model_file(detector, kFaceDetectorMinBytes, kDetectorLabel); !valid)
      return valid;
    std::fprintf(stderr, "[face] YuNet model ready -> %s\n", display_path(detector).c_str());
  }

  const fs::path recognizer = recognizer_model_path(data_dir);
  if (model_file_usable(recognizer, kFaceRecognizerMinBytes)) return {};
  std::fprintf(stderr, "[face] downloading recognizer bundle -> %s\n",
               display_path(recognizer).c_str());
  const fs::path archive = folder / kArchiveName;
  Status fetched = download_model_file(settings.models.recognizer_archive, archive, kArchiveName,
                                       progress, settings.download);
  if (!fetched) return fail(std::move(fetched.error()).with_context("download buffalo_s.zip"));
  if (Status extracted = extract_recognizer(archive, recognizer, settings.max_extracted_bytes);
      !extracted) {
    // The archive stays; the next call fetches it again.
    return fail(
        std::move(extracted.error()).with_context("extract w600k_mbf.onnx from buffalo_s.zip"));
  }
  std::error_code ignored;  // a leftover archive is replaced by the next download
  fs::remove(archive, ignored);
  std::fprintf(stderr, "[face] recognizer model ready -> %s\n", display_path(recognizer).c_str());
  return {};
}

}  // namespace

Status ensure_face_models(const fs::path& data_dir, const ModelProgress* progress,
                          const AiSettings& settings) {
  std::lock_guard serialised(face_set_mutex());
  Status fetched = fetch_face_models(data_dir, progress, settings);
  if (fetched) return fetched;
  // Shown to the user as it stands (the viewer, the enrichment's outcome, the settings),
  // so it says in their words what failed and what to do, and keeps the technical cause
  // (with the address) after it.
  return fail(
      AppError(fmt::format("{} Cause: {}", kFaceModelsFailure, fetched.error().full_text())));
}

}  // namespace sorvi::ai
