/*
 * Holds the standard command table to a handwritten list of what the front end calls. Two helpers
 * turn a table row's flags and arguments into the list's short text notation, so each listed
 * command is compared as plain strings plus its mode. The test goes from the list to the table by
 * name, then compares the names and row counts, which catches rows the list lacks. A change to a
 * command's name, arguments, handles or mode therefore has to be made in the list too.
 */
#include "app/command_table.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::app {
namespace {

// The front end's command set, one line per command: its name, what it takes besides
// its JSON arguments, its argument keys in order ("?" marks an optional one) and its
// mode.
struct Expected {
  std::string_view name;
  // Compared letter for letter with what takes_text gives, so a row taking both is written "app
  // state" and not the other way round. "app" alone occurs too, for pick_folder.
  std::string_view takes;  // "", "state", "app state"
  // Keys are parted by single spaces, with the "?" directly after its key: "path purgeIndex?" is a
  // required `path`, then an optional `purgeIndex`. Empty text means the command has no arguments.
  std::string_view keys;
  // A line that names no mode expects a sync command, so a table row with another mode fails until
  // its line here says so.
  CommandMode mode = CommandMode::kSync;
};

// Runs as a task that reads its own arguments, so a sync command waiting for the catalogue does
// not hold it up.
constexpr CommandMode kAsync = CommandMode::kAsync;
// Reads only: beside other reads, after the writers sent before it; a figure on a
// thread of the figures' own.
constexpr CommandMode kRead = CommandMode::kRead;
// Because figures have their own threads, a short read is still answered when more figures are
// sent than those threads can run.
constexpr CommandMode kFigure = CommandMode::kFigure;
// Waits on something slower than the catalogue (a tool, the network, a dialog, the
// library's turn, reading files): off the ordered lane.
constexpr CommandMode kSlow = CommandMode::kSlow;

// The order of these lines is free, since each is looked up by name; only the order of keys within
// a line counts. For example, remove_library_folder is expected to take the state but no
// application handle, to read `path` and then an optional `purgeIndex`, and to be sync.
const std::vector<Expected> kCommandSet = {
    // Library folders and scans. pick_folder reaches its dialog through the application
    // handle.
    {"pick_folder", "app", "", kSlow},
    {"add_library_folder", "state", "path"},
    {"list_library_folders", "state", "", kRead},
    {"remove_library_folder", "state", "path purgeIndex?"},
    {"start_scan", "app state", "paths sessionId"},
    {"incremental_scan_paths", "state", "paths", kSlow},
    {"start_library_enrichment", "app state", "sessionId mode?"},
    {"disk_usage_for_roots", "state", "", kRead},
    {"list_library_profiles_cmd", "", "", kRead},
    // Media queries.
    {"get_media_items", "state", "offset limit sortBy ascending", kRead},
    {"get_media_count", "state", "", kRead},
    {"get_media_filtered", "state", "req", kRead},
    {"get_media_item_by_id_cmd", "state", "id", kRead},
    {"search_media_cmd", "state", "query", kAsync},
    {"home_stats", "state", "", kFigure},
    {"list_unreadable_files_cmd", "state", "limit?", kRead},
    {"get_capture_time_cmd", "state", "mediaId", kRead},
    // Calendar and map.
    {"get_calendar_range_counts", "state", "req", kRead},
    {"get_library_calendar_bounds", "state", "req", kRead},
    {"get_media_for_calendar_date", "state", "req", kRead},
    {"get_calendar_undated_count", "state", "filter", kFigure},
    {"get_media_for_map_cmd", "state", "", kFigure},
    {"get_map_places_cmd", "state", "filter", kFigure},
    // The paged grids.
    {"get_media_months", "state", "req", kFigure},
    {"get_media_first_months", "state", "req", kRead},
    {"get_media_month_page", "state", "req", kRead},
    {"get_media_ids", "state", "req", kFigure},
    {"get_media_folders", "state", "req", kFigure},
    {"get_media_folder_labels", "state", "filter", kFigure},
    {"get_media_folder_page", "state", "req", kRead},
    // The export's estimate.
    {"get_media_totals", "state", "filter", kFigure},
    // Settings.
    {"get_settings", "state", "", kRead},
    {"save_settings", "state", "settings"},
    // User tags and sidecars.
    {"list_sorvi_user_tags_cmd", "state", "mediaId", kRead},
    {"add_sorvi_user_tag_cmd", "state", "mediaId tagValue"},
    {"add_sorvi_user_tag_batch_cmd", "state", "mediaIds tagValue"},
    {"remove_sorvi_user_tag_cmd", "state", "rowId"},
    {"list_sorvi_user_tag_suggestions_cmd", "state", "prefix limit?", kRead},
    {"write_xmp_sidecar", "state", "filePath keywords"},
    {"write_xmp_sidecar_for_media", "state", "mediaId keywords"},
    // Places.
    {"list_place_country_suggestions_cmd", "state", "prefix limit?", kRead},
    {"list_place_city_suggestions_cmd", "state", "prefix country? limit?", kRead},
    {"resolve_place_coordinates", "state", "labels", kSlow},
    // Clean-up and recipes.
    {"list_cleanup_recipes", "state", "", kFigure},
    {"get_cleanup_hub_stats_cmd", "state", "", kFigure},
    {"list_recipe_runs_cmd", "state", "limit?", kRead},
    {"record_recipe_run_cmd", "state", "recipeId ok detail? affectedCount"},
    {"cleanup_progress_get", "state", "category", kRead},
    {"cleanup_progress_increment", "state", "category reviewedDelta archivedDelta"},
    {"get_duplicate_groups", "app state", "nearThreshold", kAsync},
    {"get_duplicate_outline", "app state", "nearThreshold", kAsync},
    {"recompute_organization_scores_cmd", "state", "", kSlow},
    // Curation and protection.
    {"set_curation_label_cmd", "state", "mediaId label?"},
    {"set_protected_cmd", "state", "mediaId protected"},
    {"set_media_capture_kind_cmd", "state", "mediaId kind"},
    {"set_media_capture_kind_batch_cmd", "state", "mediaIds kind"},
    {"set_media_scene_tags_cmd", "state", "mediaId labels"},
    // Export presets.
    {"list_export_presets_cmd", "state", "", kRead},
    {"save_export_preset_cmd", "state", "name pattern criteriaJson"},
    {"delete_export_preset_cmd", "state", "id"},
    // Sort plans.
    {"get_sort_templates", "", "", kRead},
    {"build_sort_plan_cmd", "state", "req", kRead},
    {"apply_sort_plan_cmd", "app state", "req xmpSidecars?", kAsync},
    // Archive and undo.
    {"archive_media_paths", "app state", "paths archiveParent?", kAsync},
    {"undo_last_manifest", "app state", "", kAsync},
    {"undo_manifest", "app state", "manifestId?", kAsync},
    {"list_operation_manifests", "app state", "limit?", kSlow},
    // Video.
    {"video_scene_timestamps", "state", "path threshold", kSlow},
    {"video_filmstrip_paths", "state", "path everySecs", kSlow},
    {"preview_video_frame_at_secs", "state", "mediaId secs", kSlow},
    // Faces and people.
    {"face_ensure_models", "state", "", kAsync},
    {"face_models_status", "state", "", kRead},
    {"face_index_media", "state", "mediaId frameSecs? mergeWithExisting?", kAsync},
    {"face_list_for_media", "state", "mediaId", kRead},
    {"face_list_for_person", "state", "personId limit?", kRead},
    {"face_list_by_ids", "state", "faceInstanceIds", kRead},
    {"face_set_assignment", "state", "faceInstanceId personId?"},
    {"face_clear_assignment", "state", "faceInstanceId"},
    {"face_delete_face_instances", "state", "faceInstanceIds"},
    {"face_delete_unnamed_cluster", "state", "faceInstanceIds"},
    {"face_assign_name", "state", "faceInstanceId displayName"},
    {"face_assign_name_bulk", "state", "faceInstanceIds displayName"},
    {"face_reassign_person_display_name", "state", "personId displayName"},
    {"face_list_trombinoscope", "state", "unnamedLimit?", kFigure},
    {"face_list_trombinoscope_kept", "state", "unnamedLimit?", kFigure},
    {"face_match_unassigned", "state", "limit"},
    {"face_list_people", "state", "", kFigure},
    {"people_figures_cmd", "state", "filter", kFigure},
    {"face_merge_people", "state", "keepId removeId"},
    {"face_delete_person", "state", "personId"},
    {"face_set_person_social_category", "state", "personId category?"},
    {"face_set_person_cover", "state", "personId mediaItemId?"},
    {"media_assign_person_by_name", "state", "mediaItemId displayName"},
    {"media_remove_person_link", "state", "mediaItemId personId"},
    {"media_list_manual_people", "state", "mediaItemId", kRead},
    {"co_occurring_people_cmd", "state", "personId limit?", kRead},
    // Memories, trips and events.
    {"memory_bucket_get_covers_batch_cmd", "state", "payload", kRead},
    {"memory_bucket_set_cover_cmd", "state", "payload"},
    {"list_trip_clusters_cmd", "state", "", kFigure},
    {"list_event_albums_cmd", "state", "", kFigure},
    {"list_memory_buckets_cmd", "state", "req", kFigure},
    {"list_memory_bucket_media_cmd", "state", "req", kRead},
    {"memory_places_cmd", "state", "filter", kFigure},
    // AI features.
    {"start_ai_prefetch_cmd", "app state", ""},
    {"ai_prefetch_status_cmd", "state", "", kRead},
    {"get_smart_label_taxonomy", "", "", kRead},
    {"run_ai_heuristic_batch", "state", "limit", kAsync},
    {"run_ai_heuristic_one", "state", "mediaId", kAsync},
    {"vector_search_cmd", "state", "query limit?", kAsync},
};

std::string takes_text(const CommandRow& row) {
  // The pair is tested first: start_scan sets both flags and would come out as just "app" if the
  // next test ran before this one.
  if (row.takes_app && row.takes_state) return "app state";
  if (row.takes_app) return "app";
  // Only the state flag is left to decide here; a row with neither flag, as expected of
  // get_sort_templates, gives empty text.
  return row.takes_state ? "state" : "";
}

// Keeps the row's own argument order, so swapped arguments fail the comparison. That order shows
// to callers as well: when several arguments cannot be read, the first in the row is the one
// reported.
std::string keys_text(const CommandRow& row) {
  std::string text;
  for (const ArgumentSpec& argument : row.arguments) {
    // The space goes before each key after the first, so no stray blank spoils the comparison.
    // With `prefix`, optional `country` and optional `limit`, the text grows from "prefix" to
    // "prefix country?" to "prefix country? limit?"; no arguments leave it empty.
    if (!text.empty()) text += ' ';
    text += argument.key;
    if (argument.optional) text += '?';
  }
  return text;
}

TEST(CommandTable, HoldsExactlyTheFrontEndsCommandSet) {
  const CommandTable table = standard_command_table();
  // A fixed count beside the list: a line lost or added by accident stops the test here, and a
  // deliberate change has to update this number as well.
  ASSERT_EQ(kCommandSet.size(), 109u);

  std::set<std::string> expected_names;
  for (const Expected& e : kCommandSet) {
    // The checks below are the same for all commands, so the trace adds the current name to their
    // failure messages. It lapses at the end of each round.
    SCOPED_TRACE(e.name);
    expected_names.insert(std::string(e.name));
    const CommandRow* row = table.find(e.name);
    // ASSERT leaves the test at once, which keeps the dereferences below from meeting a null row.
    // The EXPECT checks after it carry on, so one run can report several differences.
    ASSERT_NE(row, nullptr);
    // Checks that the lookup gave the row asked for, not one that merely resembles it.
    EXPECT_EQ(row->name, e.name);
    EXPECT_EQ(takes_text(*row), e.takes);
    EXPECT_EQ(keys_text(*row), e.keys);
    EXPECT_EQ(row->mode, e.mode);
  }
  // The loop above only asks for listed names and cannot notice a row that the list lacks.
  // Gathering the table's own names covers that direction.
  std::set<std::string> actual_names;
  for (const CommandRow& row : table.rows()) actual_names.insert(row.name);
  EXPECT_EQ(actual_names, expected_names);
  // Sets fold repeated names together, so a command entered twice would pass the comparison above.
  // The row count shows it: 110 rows against 109 lines.
  EXPECT_EQ(table.rows().size(), kCommandSet.size());
}

}  // namespace
}  // namespace sorvi::app
