/*
 * Labels library items on request, either one by id or a batch of the newest. Both paths read rows
 * under the catalogue lock, release it, choose an image through scene_analysis_input and pass it
 * to the CLIP worker. The results become a SceneUpdate, which is stored under a newly taken lock.
 * Rows can therefore change between the read and the write, and both paths leave that case to
 * store_scene_update. The single run stops at the first error, while the batch skips images and
 * rows that fail.
 */
#include "core/ai/scene_label_tasks.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/ai/clip_worker.h"
#include "core/ai/scene_labels.h"
#include "core/ai/worker_pictures.h"
#include "core/db/media_queries.h"
#include "core/db/media_store.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a long analysis cannot distort the
// logged duration.
double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The commands answer with the outermost message alone.
std::unexpected<AppError> fail_plain(const AppError& error) {
  return fail(AppError(error.plain_text()));
}

// Unlike fail_plain, keeps the whole chain of causes, since the outermost message alone may not
// tell why the worker failed.
std::unexpected<AppError> analysis_failed(const AppError& error) {
  return fail("Scene analysis failed: {}", error.full_text());
}

// A path that cannot be examined counts as absent instead of throwing.
bool exists_on_disk(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// An item to label and the image its analysis looks at.
struct Candidate {
  fs::path image;
  std::string file_path;
};

}  // namespace

// A photo the worker cannot open falls through to the thumbnail test, while a video starts there.
// A thumbnail path made only of spaces trims to nothing and gives no image, as does one whose file
// is gone.
std::optional<fs::path> scene_analysis_input(const MediaItem& item) {
  if (item.media_type == "photo" && workers_open_picture(item.file_path)) {
    return fs::path(item.file_path);
  }
  if ((item.media_type == "photo" || item.media_type == "video") && item.thumbnail_path) {
    const std::string_view thumbnail = trim(*item.thumbnail_path);
    if (!thumbnail.empty() && exists_on_disk(thumbnail)) return fs::path(thumbnail);
  }
  return std::nullopt;
}

Result<MediaItem> run_ai_heuristic_one_blocking(std::int64_t media_id, const db::SharedDb& db,
                                                const fs::path& data_dir,
                                                const AiSettings& settings) {
  const Clock::time_point started = Clock::now();
  fmt::print(stderr, "[clip] run_ai_heuristic_one start media_id={}\n", media_id);
  MediaItem item;
  {
    // The block ends the lock's life before the analysis, so the row is moved out into item first.
    auto catalog = db->lock();
    if (!catalog) return fail_plain(catalog.error());
    Result<std::optional<MediaItem>> read = db::get_media_item_by_id(**catalog, media_id);
    if (!read) return fail_plain(read.error());
    if (!*read) return fail("No media with id {}", media_id);
    item = std::move(**read);
  }

  std::optional<fs::path> image = scene_analysis_input(item);
  // Videos get their own message because a scan can supply the missing thumbnail. Whatever else
  // has no image falls to the general one below.
  if (!image && item.media_type == "video") {
    return fail("Video has no on-disk thumbnail yet — run Scan library, then try again.");
  }
  if (!image) return fail("Auto scene tags apply to photos and videos only.");

  fmt::print(stderr, "[clip] analyzing media_id={} path={} clip_input={}\n", media_id,
             item.file_path, display_path(*image));
  // No lock while the worker runs: an analysis can take long on first use.
  Result<ClipAnalysis> analysis = analyze_image_with_clip(data_dir, settings, *image);
  if (!analysis) return analysis_failed(analysis.error());
  // Counted now because the analysis is moved away on the next line, and the final log line still
  // needs the number.
  const std::size_t label_count = analysis->labels.size();
  // Done before the lock is taken again, because rating the image means reading it from disk.
  const SceneUpdate update = scene_update_for(item, std::move(*analysis), *image);

  // One lock covers both the write and the re-read, so no other holder of the handle can change
  // the row between them.
  auto catalog = db->lock();
  if (!catalog) return fail_plain(catalog.error());
  if (Status stored = store_scene_update(**catalog, update); !stored) {
    return fail_plain(stored.error());
  }
  // The caller gets the row as stored rather than the local copy, since the write may keep older
  // values where the copy has none. A row deleted during the analysis is found missing here and
  // ends in an error.
  Result<std::optional<MediaItem>> reread = db::get_media_item_by_id(**catalog, media_id);
  if (!reread) return fail_plain(reread.error());
  fmt::print(stderr, "[clip] run_ai_heuristic_one done media_id={} labels={} total_ms={:.0f}\n",
             media_id, label_count, milliseconds_since(started));
  if (!*reread) return fail("Failed to re-read media after update");
  return std::move(**reread);
}

Result<std::uint64_t> run_ai_heuristic_batch_blocking(std::int64_t limit, const db::SharedDb& db,
                                                      const fs::path& data_dir,
                                                      const AiSettings& settings) {
  const Clock::time_point started = Clock::now();
  fmt::print(stderr, "[clip] run_ai_heuristic_batch start limit={}\n", limit);
  std::vector<MediaItem> items;
  {
    auto catalog = db->lock();
    if (!catalog) return fail_plain(catalog.error());
    // A limit of 0 or below still asks for one item: -5 becomes 1, while 50 stays 50.
    Result<std::vector<MediaItem>> newest = db::list_media_items(
        **catalog, 0, std::max<std::int64_t>(limit, 1), "captured_at", /*ascending=*/false);
    if (!newest) return fail_plain(newest.error());
    items = std::move(*newest);
  }

  std::vector<Candidate> candidates;
  for (const MediaItem& item : items) {
    if (std::optional<fs::path> image = scene_analysis_input(item)) {
      candidates.push_back({std::move(*image), item.file_path});
    }
  }
  fmt::print(stderr, "[clip] batch: {} clip inputs (photos + video frames)\n", candidates.size());

  // The analyses by file path, with the image each looked at.
  std::map<std::string, std::pair<fs::path, ClipAnalysis>, std::less<>> analysed;
  // With nothing to analyse the worker is not started, and the run ends with 0.
  if (!candidates.empty()) {
    std::vector<fs::path> images;
    for (const Candidate& candidate : candidates) images.push_back(candidate.image);
    Result<std::vector<ClipImageResult>> results = run_clip_on_images(data_dir, settings, images);
    if (!results) return analysis_failed(results.error());
    // Results are matched to candidates by position, so images must keep the order of candidates.
    // The double bound guards against lists of different length.
    for (std::size_t i = 0; i < results->size() && i < candidates.size(); ++i) {
      ClipImageResult& result = (*results)[i];
      if (result.failed()) {
        fmt::print(stderr, "[clip] batch path={} err={}\n", result.image_path, *result.error);
        continue;
      }
      // A result that did not fail may still hold no analysis; its item is left out and keeps its
      // stored labels.
      if (std::optional<ClipAnalysis> analysis = analysis_of(std::move(result))) {
        analysed.insert_or_assign(candidates[i].file_path,
                                  std::pair(candidates[i].image, std::move(*analysis)));
      }
    }
  }

  std::uint64_t tagged = 0;
  // Walks the items in their original order, newest first, and skips those without an analysis.
  for (std::size_t position = 0; position < items.size(); ++position) {
    const MediaItem& item = items[position];
    const auto found = analysed.find(item.file_path);
    if (found == analysed.end()) continue;
    auto& [image, analysis] = found->second;
    const SceneUpdate update = scene_update_for(item, std::move(analysis), image);
    // Locked anew for each item and released at the end of the pass, so other commands can use the
    // catalogue between writes.
    auto catalog = db->lock();
    if (!catalog) return fail_plain(catalog.error());
    // A row that cannot be written is passed over; the rest of the batch still counts.
    (void)store_scene_update(**catalog, update);
    ++tagged;
    // With 45 tagged items this logs twice, at 20 and at 40.
    if (tagged % 20 == 0) {
      fmt::print(stderr, "[clip] batch progress {}/{} ({}/{})\n", tagged, candidates.size(),
                 position, items.size());
    }
  }
  fmt::print(stderr, "[clip] run_ai_heuristic_batch done tagged={} total_ms={:.0f}\n", tagged,
             milliseconds_since(started));
  return tagged;
}

}  // namespace sorvi::ai
