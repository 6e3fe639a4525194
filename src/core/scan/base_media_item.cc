#include "core/scan/base_media_item.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/path_text.h"
#include "base/spread_work.h"
#include "base/text.h"
#include "base/time_text.h"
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
  if (unix_seconds >= kFirstFiveDigitYear) return std::string();
  return rfc3339_utc(unix_seconds);
}

Result<BaseRecord> base_record_for_path(const std::filesystem::path& given) {
  // The system would read the path only up to the NUL: another file under this text.
  if (given.native().find('\0') != std::string::npos) return fail("path contains a NUL character");
  // A name in any bytes is catalogued under its text (base/path_text.h).
  const std::filesystem::path path = os_path(given);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail_errno(errno);
  BaseRecord record{.device = static_cast<std::uint64_t>(info.st_dev)};
  MediaItem& item = record.item;
  item.file_path = path_text(path);
  item.file_name = path_text(path.filename());
  item.file_size = static_cast<std::int64_t>(info.st_size);
  item.media_type = std::string(media_kind_for_path(path).value_or(kPhoto));
  item.modified_at = file_time_text(info.st_mtim.tv_sec);
  item.captured_at = item.modified_at;
  item.capture_kind = "camera";
  return record;
}

Result<MediaItem> base_media_item_for_path(const std::filesystem::path& path) {
  Result<BaseRecord> record = base_record_for_path(path);
  if (!record) return fail(std::move(record.error()));
  return std::move(record->item);
}

std::vector<Result<BaseRecord>> base_records_for_paths(std::span<const std::filesystem::path> paths,
                                                       unsigned threads) {
  std::vector<Result<BaseRecord>> records(paths.size(), fail("not read"));
  spread_work(paths.size(), threads, kBaseRecordsPerThread,
              [&](std::size_t i) { records[i] = base_record_for_path(paths[i]); });
  return records;
}

}  // namespace sorvi::scan
