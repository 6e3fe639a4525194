/*
 * Tells whether a thumbnail file is whole, trying its size on disk before its bytes. Both size
 * checks go through regular_file_size, which gives no size for a missing file or one that is not
 * regular.
 */
#include "core/scan/thumbnail_check.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/path_text.h"
#include "core/media/thumbnail_file.h"
#include "core/scan/folder_stats.h"

namespace sorvi::scan {
namespace {

std::optional<std::int64_t> regular_file_size(const std::filesystem::path& path,
                                              FolderStats* folders = nullptr) {
  struct stat info {};
  const std::filesystem::path os = os_path(path);
  const int error = folders ? folders->stat(os.native(), info)
                            : (::stat(os.c_str(), &info) == 0 ? 0 : errno);
  if (error != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace

bool thumbnail_of_recorded_size(const std::filesystem::path& path,
                                std::optional<std::int64_t> recorded, FolderStats* folders) {
  // `recorded` is tested first because two empty optionals compare equal: a missing file with no
  // recorded size would otherwise pass as matching.
  return recorded && regular_file_size(path, folders) == recorded;
}

std::optional<std::int64_t> whole_thumbnail_size(const std::filesystem::path& path) {
  if (!media::is_whole_thumbnail_file(path)) return std::nullopt;
  // Replaced by rename since, if at all: by another whole thumbnail.
  return regular_file_size(path);
}

bool thumbnail_is_whole(const std::filesystem::path& path, std::optional<std::int64_t> recorded) {
  // The file's bytes are read only when the size check says no.
  return thumbnail_of_recorded_size(path, recorded) || media::is_whole_thumbnail_file(path);
}

}  // namespace sorvi::scan
