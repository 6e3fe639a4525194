#pragma once
// The clean-up candidates that are counted, not grouped: blurry photos and large
// videos. Protected items never count.

#include <cstdint>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/media/blur_score.h"

namespace sorvi::analysis {

// Large videos: from 80 MiB and 30 seconds.
inline constexpr std::int64_t kLargeVideoMinBytes = 83'886'080;
inline constexpr double kLargeVideoMinSeconds = 30.0;

struct CleanupTotals {
  std::int64_t count = 0;
  std::int64_t bytes = 0;  // the sum of their file sizes
  friend bool operator==(const CleanupTotals&, const CleanupTotals&) = default;
};

// Unprotected photos with a blur score below `blur_below` (by default what the library
// calls blurry everywhere).
Result<CleanupTotals> blurry_photo_totals(db::CatalogDb& db,
                                          double blur_below = media::kBlurryBelow);

// Unprotected videos with a size of at least `min_bytes` and a duration of at least
// `min_seconds`; a video missing either never counts.
Result<CleanupTotals> large_video_totals(db::CatalogDb& db,
                                         std::int64_t min_bytes = kLargeVideoMinBytes,
                                         double min_seconds = kLargeVideoMinSeconds);

}  // namespace sorvi::analysis
