/*
 * Turns a path into a base record in two steps: one function stats the file and reduces the
 * outcome to a few numbers or an error code, another builds the record from the path and those
 * numbers. The single-path functions chain the two steps and pass a failure on, and the batch
 * function runs the same chain for each path on several threads. A caller can therefore keep the
 * small reading and build the record later, or not at all.
 */
#include "core/scan/base_media_item.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/path_text.h"
#include "base/spread_work.h"
#include "base/text.h"
#include "base/time_text.h"
#include "core/scan/folder_stats.h"
#include "core/scan/media_kind.h"

namespace sorvi::scan {
namespace {

// 10000-01-01T00:00:00Z: the first second that needs five digits of year.
constexpr std::int64_t kFirstFiveDigitYear = 253402300800;
// Below this many files per thread, starting a thread costs more than it saves.
constexpr std::size_t kBaseRecordsPerThread = 64;

}  // namespace

std::optional<std::string> file_time_text(std::int64_t unix_seconds) {
  if (unix_seconds < 0) return std::nullopt;
  // The last second that still fits, 253402300799, gives 9999-12-31T23:59:59+00:00; one more gives
  // the empty text, which is a value and so stays distinct from none.
  if (unix_seconds >= kFirstFiveDigitYear) return std::string();
  return rfc3339_utc(unix_seconds);
}

FileStatReading read_file_stat(const std::filesystem::path& given, FolderStats* folders) {
  // The system would read the path only up to the NUL: another file under this text.
  if (given.native().find('\0') != std::string::npos) {
    // Both private codes are negative, so they cannot collide with errno values, which are
    // positive, or with 0 for success.
    return {.error = FileStatReading::kNulInPath};
  }
  struct stat info {};
  // A name in any bytes is catalogued under its text (base/path_text.h).
  const std::filesystem::path path = os_path(given);
  // FolderStats hands back the error number itself, whereas stat() leaves it in errno, which is
  // read here before another call can overwrite it.
  const int error =
      folders ? folders->stat(path.native(), info) : (::stat(path.c_str(), &info) == 0 ? 0 : errno);
  if (error != 0) return {.error = error};
  return {.stat = {.size = static_cast<std::int64_t>(info.st_size),
                   .modified = static_cast<std::int64_t>(info.st_mtim.tv_sec),
                   .device = static_cast<std::uint64_t>(info.st_dev)},
          .error = 0};
}

AppError FileStatReading::failure() const {
  if (error == kNulInPath) return AppError("path contains a NUL character");
  if (error == kNotRead) return AppError("not read");
  return AppError::from_errno(error);
}

Result<FileStat> stat_file(const std::filesystem::path& given, FolderStats* folders) {
  const FileStatReading reading = read_file_stat(given, folders);
  if (!reading) return std::unexpected(reading.failure());
  return reading.stat;
}

BaseRecord base_record_from_stat(const std::filesystem::path& given, const FileStat& stat) {
  const std::filesystem::path path = os_path(given);
  BaseRecord record{.device = stat.device};
  MediaItem& item = record.item;
  item.file_path = path_text(path);
  item.file_name = path_text(path.filename());
  item.file_size = stat.size;
  item.media_type = std::string(media_kind_for_path(path).value_or(kPhoto));
  item.modified_at = file_time_text(stat.modified);
  // A time before 1970 leaves both fields unset, and one past 9999 leaves both as empty text.
  item.captured_at = item.modified_at;
  item.capture_kind = "camera";
  return record;
}

Result<BaseRecord> base_record_for_path(const std::filesystem::path& given) {
  Result<FileStat> stat = stat_file(given);
  if (!stat) return fail(std::move(stat.error()));
  return base_record_from_stat(given, *stat);
}

Result<MediaItem> base_media_item_for_path(const std::filesystem::path& path) {
  Result<BaseRecord> record = base_record_for_path(path);
  if (!record) return fail(std::move(record.error()));
  return std::move(record->item);
}

std::vector<Result<BaseRecord>> base_records_for_paths(std::span<const std::filesystem::path> paths,
                                                       unsigned threads) {
  std::vector<Result<BaseRecord>> records(paths.size(), fail("not read"));
  // Each index writes only its own, already allocated element, so the order follows `paths`
  // whichever file finishes first.
  spread_work(paths.size(), threads, kBaseRecordsPerThread,
              [&](std::size_t i) { records[i] = base_record_for_path(paths[i]); });
  return records;
}

}  // namespace sorvi::scan
