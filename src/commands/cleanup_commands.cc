#include "commands/cleanup_commands.h"

#include <string_view>

#include <fmt/format.h>

#include "base/text.h"
#include "commands/catalog_access.h"
#include "core/analysis/cleanup_totals.h"
#include "core/db/cleanup_store.h"
#include "core/db/recipe_runs.h"
#include "commands/media_commands.h"

namespace sorvi::commands {

namespace {

constexpr std::int64_t kDefaultRecipeRuns = 50;

// The counts the clean-up cards are made from.
struct CleanupCounts {
  std::int64_t duplicate_extra_files = 0;
  std::int64_t blurry_photos = 0;
  std::int64_t large_videos = 0;
  std::int64_t unnamed_faces = 0;
};

// One card per count of at least 1, in a fixed order; a tidy library gets the one
// "all_good" card instead.
std::vector<CleanupRecipe> cleanup_cards(const CleanupCounts& counts) {
  std::vector<CleanupRecipe> cards;
  const auto add = [&](std::string id, std::string title, std::string description,
                       std::int64_t count) {
    if (count < 1) return;
    cards.push_back({.description = std::move(description),
                     .id = std::move(id),
                     .metric = count,
                     .title = std::move(title)});
  };
  add("duplicates", "Review duplicate copies",
      fmt::format("About {} extra files in identical hash groups \u2014 safe first step.",
                  counts.duplicate_extra_files),
      counts.duplicate_extra_files);
  add("blurry", "Review softer shots",
      fmt::format("{} photos score low on sharpness \u2014 optional cleanup.",
                  counts.blurry_photos),
      counts.blurry_photos);
  add("large_video", "Large video files",
      fmt::format("{} videos over ~80 MB and 30 seconds.", counts.large_videos),
      counts.large_videos);
  add("name_people", "Name people",
      fmt::format("{} unnamed faces to review.", counts.unnamed_faces), counts.unnamed_faces);
  if (cards.empty()) {
    cards.push_back({.description = "Run a full scan if you added new folders.",
                     .id = "all_good",
                     .metric = 0,
                     .title = "Library looks tidy"});
  }
  return cards;
}

// The clean-up screen's totals, each read once per state of the catalogue for the
// recipes and the hub's figures. Each is kept on its own: a total that could not be
// read is answered as a failure and read again at the next asking, never kept in the
// place of a figure.
Result<analysis::CleanupTotals> blurry_totals(const AppState& state) {
  return remembered(state, "cleanup_blurry",
                    [](db::CatalogDb& db) { return analysis::blurry_photo_totals(db); });
}

Result<analysis::CleanupTotals> large_video_totals(const AppState& state) {
  return remembered(state, "cleanup_large_videos",
                    [](db::CatalogDb& db) { return analysis::large_video_totals(db); });
}

}  // namespace

Result<std::vector<CleanupRecipe>> list_cleanup_recipes(const AppState& state) {
  // The home screen's statistics, worked out once for both screens.
  Result<HomeStats> stats = home_stats(state);
  if (!stats) return fail(std::move(stats.error()));
  // The two clean-up totals only add cards: when one cannot be read the hub still
  // offers the others, so its failure counts as nothing found.
  const analysis::CleanupTotals none;
  const Result<analysis::CleanupTotals> blurry = blurry_totals(state);
  const Result<analysis::CleanupTotals> large_videos = large_video_totals(state);
  return cleanup_cards({
      .duplicate_extra_files = stats->duplicate_extra_files,
      .blurry_photos = blurry.value_or(none).count,
      .large_videos = large_videos.value_or(none).count,
      .unnamed_faces = stats->unnamed_faces_count,
  });
}

Result<CleanupHubStats> get_cleanup_hub_stats_cmd(const AppState& state) {
  Result<analysis::CleanupTotals> blurry = blurry_totals(state);
  if (!blurry) return fail(std::move(blurry.error()));
  Result<analysis::CleanupTotals> large_videos = large_video_totals(state);
  if (!large_videos) return fail(std::move(large_videos.error()));
  return CleanupHubStats{.blurry_count = blurry->count,
                         .blurry_bytes = blurry->bytes,
                         .large_video_count = large_videos->count,
                         .large_video_bytes = large_videos->bytes};
}

Result<std::vector<RecipeRun>> list_recipe_runs_cmd(const AppState& state,
                                                    std::optional<std::int64_t> limit) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_recipe_runs(db, limit.value_or(kDefaultRecipeRuns));
  });
}

Status record_recipe_run_cmd(const AppState& state, std::string recipe_id, bool ok,
                             std::optional<std::string> detail, std::int64_t affected_count) {
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::record_recipe_run(db, recipe_id, ok, detail, affected_count);
  });
}

Result<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>>> cleanup_progress_get(
    const AppState& state, std::string category) {
  using Answer = std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>>;
  return with_catalog_reading(state, [&](db::CatalogDb& db) -> Result<Answer> {
    Result<db::CleanupProgress> progress = db::get_cleanup_progress(db, category);
    if (!progress) return fail(std::move(progress.error()));
    return Answer{progress->reviewed, progress->archived, progress->last_at};
  });
}

Status cleanup_progress_increment(const AppState& state, std::string category,
                                  std::int64_t reviewed_delta, std::int64_t archived_delta) {
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::add_cleanup_progress(db, category, reviewed_delta, archived_delta);
  });
}

Result<std::vector<ExportPreset>> list_export_presets_cmd(const AppState& state) {
  return with_catalog_reading(state, [](db::CatalogDb& db) { return db::list_export_presets(db); });
}

Result<std::int64_t> save_export_preset_cmd(const AppState& state, std::string name,
                                            std::string pattern, std::string criteria_json) {
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::insert_export_preset(db, trim(name), trim(pattern), criteria_json);
  });
}

Status delete_export_preset_cmd(const AppState& state, std::int64_t id) {
  return with_catalog(state, [&](db::CatalogDb& db) { return db::delete_export_preset(db, id); });
}

}  // namespace sorvi::commands
