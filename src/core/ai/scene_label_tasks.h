#pragma once
// Scene labels on demand, outside the enrichment job: one media item by id, or a batch
// over the newest items of the library. The AI commands run these bodies on the
// blocking pool. Each reads rows from the shared catalogue, analyses the images with
// the image-text worker, and writes back scene_tags, indoor_outdoor, aesthetic_score,
// capture_kind and clip_embedding (scene_labels.h).
//
// The shared handle's lock is held only around catalogue work, never while a worker
// runs, so other commands keep working during an analysis. Errors are plain texts
// (an AppError of one message), as the commands return them. Progress goes to standard
// error as "[clip] ..." lines.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"
#include "core/db_engine/catalog_db.h"
#include "records/media_item.h"

namespace sorvi::ai {

// The image a scene analysis of the item looks at: a photo's own file when the worker
// opens it (worker_pictures.h); else, and for a video, its thumbnail (its path trimmed)
// when there is one on disk; else none.
std::optional<std::filesystem::path> scene_analysis_input(const MediaItem& item);

// Labels one item and returns it as read back. Errors: "poisoned lock: another task
// failed inside", a catalogue error's message, "No media with id {id}", "Video has no
// on-disk thumbnail yet — run Scan library, then try again.", "Auto scene tags apply to
// photos and videos only.", "Scene analysis failed: {whole error chain}", "Failed to
// re-read media after update".
Result<MediaItem> run_ai_heuristic_one_blocking(std::int64_t media_id, const db::SharedDb& db,
                                                const std::filesystem::path& data_dir,
                                                const AiSettings& settings);

// Labels the newest max(limit, 1) items by capture time (items without one last, ties
// by id) with one worker, again on every run; the number of items whose update was
// attempted. An image the worker fails on is logged and skipped. Errors: "poisoned
// lock: another task failed inside" (items written before stay written), a catalogue
// error's message, "Scene analysis failed: {whole error chain}" when the worker cannot
// start.
Result<std::uint64_t> run_ai_heuristic_batch_blocking(std::int64_t limit, const db::SharedDb& db,
                                                      const std::filesystem::path& data_dir,
                                                      const AiSettings& settings);

}  // namespace sorvi::ai
