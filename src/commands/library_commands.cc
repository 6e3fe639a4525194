#include "commands/library_commands.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "base/claimed_paths.h"
#include "base/job_flags.h"
#include "base/panic.h"
#include "base/text.h"
#include "commands/catalog_access.h"
#include "commands/disk_volumes.h"
#include "commands/path_argument.h"
#include "core/db/face_previews.h"
#include "core/db/library_roots.h"
#include "core/db/root_purge.h"
#include "core/db/settings.h"
#include "core/db/waiting_media.h"
#include "core/enrich/enrichment_job.h"
#include "core/enrich/local_enrichment_ai.h"
#include "core/places/geocoder.h"
#include "core/scan/data_folder.h"
#include "core/scan/file_watcher.h"
#include "core/scan/identity_settlement.h"
#include "core/scan/shared_indexing.h"
#include "core/scan/media_kind.h"
#include "core/scan/paused_roots.h"
#include "core/scan/root_overlap.h"
#include "core/scan/scan_job.h"

namespace sorvi::commands {

namespace {

// A blank path, "/" or "." (with any separators and "." around them) lies above every
// catalogued file, so purging under it would empty the catalogue.
bool covers_every_path(std::string_view folder) {
  return db::path_is_under_root("/", trim(folder));
}

// A file the incremental indexing may take: a media file by its extension, as the
// watcher takes (another file would become a broken "photo" row), that exists and is a
// regular file itself, not a folder and not a symbolic link.
bool is_media_file(const std::string& path) {
  if (!scan::media_kind_for_path(path)) return false;
  std::error_code error;
  return std::filesystem::symlink_status(os_path(path), error).type() ==
         std::filesystem::file_type::regular;
}

// The folder as the file system resolves it, so that a folder reached through a
// symbolic link counts on the volume that really holds it; as given when that fails.
std::string resolved_folder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(os_path(folder), error);
  return error ? folder : path_text(resolved);
}

// Why a folder cannot join the list: it reaches a listed folder's files by other paths.
AppError root_conflict_error(std::string_view path, const scan::RootConflict& conflict) {
  const std::string given = debug_quote(path);
  const std::string listed = debug_quote(conflict.listed);
  switch (conflict.overlap) {
    case scan::RootOverlap::kSameFolder:
      return AppError::format("{} is the library folder {} under another name", given, listed);
    case scan::RootOverlap::kInside:
      return AppError::format("{} lies inside the library folder {}, reached by another name",
                              given, listed);
    case scan::RootOverlap::kAround:
      return AppError::format("{} holds the library folder {}, reached by another name", given,
                              listed);
  }
  panic("unknown root overlap");
}

}  // namespace

Result<std::optional<std::string>> pick_folder(AppHandle app) {
  return app.dialogs->pick_folder("Choose folder to index");
}

Status add_library_folder(const AppState& state, std::string path) {
  if (Status checked = check_path_argument(path); !checked) return checked;
  return with_catalog(state, [&](db::CatalogDb& db) -> Status {
    Result<std::vector<std::string>> listed = db::list_library_roots(db);
    if (!listed) return fail(std::move(listed.error()));
    if (const auto conflict = scan::find_root_conflict(path, *listed)) {
      return fail(root_conflict_error(path, *conflict));
    }
    if (Status added = db::add_library_root(db, path); !added) return added;
    // Still under the lock, so that the watcher's reading of the roots comes after it.
    scan::request_library_rewatch();
    return {};
  });
}

Result<std::vector<std::string>> list_library_folders(const AppState& state) {
  return with_catalog_reading(state, [](db::CatalogDb& db) { return db::list_library_roots(db); });
}

Result<RemoveFolderResult> remove_library_folder(const AppState& state, std::string path,
                                                 std::optional<bool> purge_index) {
  if (Status checked = check_path_argument(path); !checked) {
    return fail(std::move(checked.error()));
  }
  // The face previews of the purged rows go once the rows are gone and the lock is let
  // go: other commands wait for no file removed.
  std::vector<std::string> previews;
  Result<RemoveFolderResult> removed =
      with_catalog(state, [&](db::CatalogDb& db) -> Result<RemoveFolderResult> {
        RemoveFolderResult result;
        if (purge_index.value_or(false)) {
          if (covers_every_path(path)) {
            return fail("refusing to purge a blank or root-only library folder: it would "
                        "remove every media item");
          }
          Result<db::RemovedRows> purged = db::purge_media_under_root(db, path);
          if (!purged) return fail(std::move(purged.error()));
          result.purged_media_count = static_cast<std::uint64_t>(purged->count);
          previews = std::move(purged->previews);
        }
        Result<std::int64_t> unlisted = db::remove_library_root(db, path);
        if (!unlisted) return fail(std::move(unlisted.error()));
        result.removed_from_list = *unlisted > 0;
        return result;
      });
  // Only the purge's own transaction decides what goes: a later failure to unlist the
  // folder leaves its rows removed all the same.
  db::remove_face_previews(previews, db::face_preview_dir(state.thumbs_dir));
  return removed;
}

Result<std::string> start_scan(AppHandle app, const AppState& state,
                               std::vector<std::string> paths, std::string session_id) {
  if (Status checked = check_path_arguments(paths); !checked) {
    return fail(std::move(checked.error()));
  }
  // The other job's flag first, then the claim of our own, as start_library_enrichment
  // does: of two jobs started at once, at most one runs.
  if (enrichment_running_flag().is_set()) {
    return fail(AppError("Library enrichment is running. Wait for it to finish.")
                    .with_code(kEnrichmentRunningCode));
  }
  if (!scan_running_flag().try_claim()) {
    return fail(AppError("Scan already running").with_code(kScanRunningCode));
  }
  // The scan thread owns the claim from here and clears it however it ends.
  scan::start_scan_thread(scan::ScanJob{
      .catalogue_path = state.data_dir / "sorvi.db",
      .thumbs_dir = state.thumbs_dir,
      .roots = std::move(paths),
      .session_id = session_id,
      .events = app.events,
      .data_folder = scan::DataFolder(state.data_dir),
  });
  return session_id;
}

Result<std::uint64_t> incremental_scan_paths(const AppState& state,
                                             std::vector<std::string> paths) {
  if (Status checked = check_path_arguments(paths); !checked) {
    return fail(std::move(checked.error()));
  }
  std::vector<std::string> paused;
  Result<std::vector<std::string>> roots =
      with_catalog(state, [&](db::CatalogDb& db) -> Result<std::vector<std::string>> {
        paused = db::load_settings(db).paused_library_roots;
        return db::list_library_roots(db);
      });
  if (!roots) return fail(std::move(roots.error()));
  const scan::DataFolder data_folder(state.data_dir);
  std::vector<std::string> to_index;
  for (const std::string& given : paths) {
    // The file's row is keyed by the path the scan gives it, however it was named here.
    const std::string path = scan::library_spelling(given, *roots);
    // A path a file operation in progress claims is its to catalogue.
    if (scan::is_under_paused_root(paused, path) || !is_media_file(path) ||
        data_folder.holds(path) || is_claimed_path(path)) {
      continue;
    }
    to_index.push_back(path);
  }
  // The files are read without the catalogue's lock, their rows written in short holds.
  scan::SharedIndexing indexing(state.db, to_index, state.thumbs_dir);
  const scan::MayWrite ours = [](std::string_view path) { return !is_claimed_path(path); };
  // A file may hold the picture of a row that waits for it, and take that row back, as
  // when the watcher sees it.
  const bool rows_wait = with_catalog(state, [](db::CatalogDb& db) {
                           return db::oldest_waiting_since(db);
                         }).value_or(std::nullopt).has_value();
  std::vector<Status> outcomes;
  if (!rows_wait) {
    outcomes = indexing.read_and_write(ours);
  } else {
    indexing.read_all();
    // A failure leaves the files to be indexed as they are.
    (void)with_catalog(state, [&](db::CatalogDb& db) {
      return scan::settle_files(db, {}, to_index,
                                {.thumbs_dir = state.thumbs_dir, .hashes = &indexing.hashes()});
    });
    outcomes = indexing.write(ours);
  }
  // A file that cannot be indexed is simply not counted.
  return static_cast<std::uint64_t>(std::ranges::count_if(outcomes, [](const Status& s) {
    return s.has_value();
  }));
}

Result<std::string> start_library_enrichment(AppHandle app, const AppState& state,
                                             std::string session_id,
                                             std::optional<EnrichmentMode> mode) {
  if (scan_running_flag().is_set()) {
    return fail(AppError("A scan is in progress. Finish it before enriching.").with_code(kScanRunningCode));
  }
  if (!enrichment_running_flag().try_claim()) {
    return fail(AppError("Library enrichment already running").with_code(kEnrichmentRunningCode));
  }
  // Every refusal below gives the claim back; a started job takes it over.
  JobFlagRelease claim(enrichment_running_flag());
  const EnrichmentMode chosen = mode.value_or(EnrichmentMode::kFull);
  Status allowed = with_catalog(state, [&](db::CatalogDb& db) -> Status {
    const db::AppSettings settings = db::load_settings(db);
    if (chosen == EnrichmentMode::kPeople &&
        !(settings.local_photo_scanning && settings.face_grouping_enabled)) {
      return fail(AppError("Turn on local photo scanning and face grouping in Settings to find people.")
                      .with_code(kPeopleOffCode));
    }
    if (chosen == EnrichmentMode::kScenes &&
        !(settings.local_photo_scanning && settings.scene_analysis_enabled)) {
      return fail(AppError("Turn on local photo scanning and scene labels in Settings.")
                      .with_code(kScenesOffCode));
    }
    return {};
  });
  if (!allowed) return fail(std::move(allowed.error()));
  enrich::start_enrichment_thread(
      enrich::EnrichmentJob{
          .catalogue_path = state.data_dir / "sorvi.db",
          .data_dir = state.data_dir,
          .session_id = session_id,
          .mode = chosen,
          .events = app.events,
          .ai = enrich::make_local_enrichment_ai(state.ai_settings),
          .geocoder =
              std::make_shared<places::Geocoder>(places::geocoder_options_from_environment()),
      },
      std::move(claim));
  return session_id;
}

Result<DiskUsage> disk_usage_for_roots(const AppState& state) {
  Result<std::vector<std::string>> roots =
      with_catalog_reading(state, [](db::CatalogDb& db) { return db::list_library_roots(db); });
  if (!roots) return fail(std::move(roots.error()));
  if (roots->empty()) return DiskUsage{};
  for (std::string& root : *roots) root = resolved_folder(root);
  return disk_usage_of(*roots, system_mount_points(), system_volume_space);
}

}  // namespace sorvi::commands
