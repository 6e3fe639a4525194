/*
 * Checks how row_is_current judges a stored row against a file. The loop compares each stored
 * state with one fixed file of 100 bytes stamped 10:20:30, changing only its media type. Many
 * entries differ from the first, current one in a single value, so a failure points at one rule.
 */
#include "core/scan/row_freshness.h"

#include <gtest/gtest.h>

namespace sorvi::scan {
namespace {

// The defaults describe a photo: a current blur version and no video version. The thumbnail comes
// first here but fourth in StoredFileState, so the initialiser reorders the arguments.
StoredFileState row(std::optional<std::string> thumbnail, std::optional<std::int64_t> size,
                    std::optional<std::string> modified_at,
                    std::optional<std::int64_t> blur_score_version = kBlurScoreVersion,
                    std::optional<std::int64_t> video_time_version = std::nullopt) {
  return StoredFileState{1, size, std::move(modified_at), std::move(thumbnail), blur_score_version,
                         video_time_version};
}

TEST(RowFreshnessTest, CurrentOnlyWithTheThumbnailTheSameSizeAndNoLaterFileTime) {
  const std::string kThumb = "/t/L3AvYS5qcGc_512_o3.jpg";
  const std::string kTime = "2024-05-01T10:20:30+00:00";
  // A stored time written with T and an offset has to equal the file's, so 10:20:31 is stale. The
  // form with a space marks a hand edit, current unless earlier than the file: 10:20:30 passes,
  // 10:20:29 does not.
  const struct {
    const char* what;
    StoredFileState stored;
    bool current;
    // Last and defaulted, so that photo entries can leave it out.
    const char* file_type = "photo";
  } cases[] = {
      {"same size and time", row(kThumb, 100, kTime), true},
      {"smaller thumbnail", row("/t/x_256_o3.jpg", 100, kTime), false},
      {"no thumbnail", row(std::nullopt, 100, kTime), false},
      {"other size", row(kThumb, 101, kTime), false},
      {"no size", row(kThumb, std::nullopt, kTime), false},
      {"other time", row(kThumb, 100, "2024-05-01T10:20:31+00:00"), false},
      {"no time", row(kThumb, 100, std::nullopt), false},
      {"hand edit after the file was written", row(kThumb, 100, "2024-05-02 08:00:00"), true},
      {"hand edit in the same second", row(kThumb, 100, "2024-05-01 10:20:30"), true},
      {"file written after the hand edit", row(kThumb, 100, "2024-05-01 10:20:29"), false},
      {"hand edit, other size", row(kThumb, 99, "2024-05-02 08:00:00"), false},
      {"unreadable stamp", row(kThumb, 100, "2024-05-02 8:00:00"), false},
      {"blur score of an earlier measure", row(kThumb, 100, kTime, kBlurScoreVersion - 1), false},
      {"no blur score (a video)", row(kThumb, 100, kTime, std::nullopt, kVideoTimeVersion), true,
       "video"},
      {"a video never read for its recording time", row(kThumb, 100, kTime, std::nullopt), false,
       "video"},
      {"a video read by an earlier reading",
       row(kThumb, 100, kTime, std::nullopt, kVideoTimeVersion - 1), false, "video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MediaItem file;
    file.media_type = c.file_type;
    file.file_size = 100;
    file.modified_at = kTime;
    EXPECT_EQ(row_is_current(c.stored, file), c.current);
  }
}

}  // namespace
}  // namespace sorvi::scan
