/*
 * Compares a row's stored values with a file's facts, without touching the disk: version and
 * thumbnail checks come first, then size and time, and the MediaItem overloads forward to the
 * FileFacts ones.
 */
#include "core/scan/row_freshness.h"

#include <optional>
#include <string>

#include "base/time_text.h"
#include "core/scan/media_kind.h"

namespace sorvi::scan {
namespace {

// The time of a hand edit's stamp, or none when the text is no such stamp.
std::optional<std::int64_t> hand_edit_time(std::string_view stamp) {
  constexpr std::size_t kStampLength = 19;  // 2024-05-01 10:20:30
  // The length is tested first, so index 10, just after the ten-character date, is in range.
  if (stamp.size() != kStampLength || stamp[10] != ' ') return std::nullopt;
  return parse_rfc3339(std::string(stamp) + "Z");
}

// The result borrows from `file`, which must outlive it.
FileFacts facts_of(const MediaItem& file) {
  return {file.file_size, file.modified_at, file.media_type};
}

}  // namespace

bool same_file_time(std::string_view stored, std::string_view file) {
  if (stored == file) return true;
  const std::optional<std::int64_t> edited = hand_edit_time(stored);
  const std::optional<std::int64_t> written = parse_rfc3339(file);
  // A stamp of 10:20:30 covers a file written at 10:20:30, not one at 10:20:31; if either text
  // fails to parse, the answer is false.
  return edited && written && *written <= *edited;
}

bool row_is_current(const StoredFileState& stored, const FileFacts& file) {
  if (stored.blur_score_version && *stored.blur_score_version < kBlurScoreVersion) return false;
  // A missing version counts as 0 here, while a missing blur score version passes above.
  if (file.media_type == kVideo && stored.video_time_version.value_or(0) < kVideoTimeVersion) {
    return false;
  }
  return stored.thumbnail_path && stored.thumbnail_path->ends_with(kCurrentThumbnailSuffix) &&
         row_describes_file(stored, file);
}

bool row_is_current(const StoredFileState& stored, const MediaItem& file) {
  return row_is_current(stored, facts_of(file));
}

bool row_describes_file(const StoredFileState& stored, const FileFacts& file) {
  // Two absent sizes would compare equal, hence the presence test first.
  return stored.file_size && stored.file_size == file.size && stored.modified_at &&
         file.modified_at && same_file_time(*stored.modified_at, *file.modified_at);
}

bool row_describes_file(const StoredFileState& stored, const MediaItem& file) {
  return row_describes_file(stored, facts_of(file));
}

}  // namespace sorvi::scan
