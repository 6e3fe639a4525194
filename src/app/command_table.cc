/*
 * Keeps the command rows by name and builds the standard table of them. standard_command_table
 * hands each handler with its JSON keys to a helper from command_frame.h, and the finished row
 * goes to add, which puts the row in rows_ and its position in index_; find goes back from a name
 * to its row through the same two. The helper chosen sets the row's mode, and with it the thread a
 * call runs on and what it waits for. A handler that writes the catalogue is kept in order with
 * later reads only as a plain `command` row.
 */
#include "app/command_table.h"

#include <utility>

#include "app/command_frame.h"
#include "base/panic.h"
#include "commands/ai_commands.h"
#include "commands/cleanup_commands.h"
#include "commands/library_commands.h"
#include "commands/media_commands.h"
#include "commands/memory_commands.h"
#include "commands/organise_commands.h"
#include "commands/people_commands.h"
#include "commands/place_commands.h"
#include "commands/search_commands.h"
#include "commands/settings_commands.h"
#include "commands/tag_commands.h"
#include "commands/video_commands.h"

namespace sorvi::app {

// Takes the row over. rows_ and index_ grow together, one entry each per call, so a position found
// in index_ is a valid one in rows_.
void CommandTable::add(CommandRow row) {
  // Checked before either container changes. Without it a second row of the same name would be
  // appended to rows_ but never found, because emplace leaves an existing entry as it is.
  if (index_.contains(row.name)) panic("command " + row.name + " registered twice");
  // Has to come before push_back: size() is still the position the new row will take (0 for the
  // first row, 1 for the second), and row.name has not been moved away yet.
  index_.emplace(row.name, rows_.size());
  rows_.push_back(std::move(row));
}

// Gives null for a name that is not registered, so the caller must check before running the row.
// Otherwise the pointer aims at the table's own row and must not outlive the table.
const CommandRow* CommandTable::find(std::string_view name) const {
  const auto found = index_.find(name);
  return found == index_.end() ? nullptr : &rows_[found->second];
}

// Builds a new table on each call. Whether a row takes the state or the application handle, and
// which arguments are optional, is read from the handler's signature; only the name, the keys, the
// helper and a task's join-failure form are chosen here.
CommandTable standard_command_table() {
  using namespace commands;
  using enum JoinFailureText;
  CommandTable t;

  // Library folders and scans.
  t.add(slow_command("pick_folder", &pick_folder));
  // A plain `command` row holds the command thread until its handler answers, so the sync commands
  // sent after it wait for it.
  t.add(command("add_library_folder", &add_library_folder, "path"));
  t.add(read_command("list_library_folders", &list_library_folders));
  // Keys go to the handler's JSON parameters by position: "path" to the first, "purgeIndex" to the
  // second. The build checks only that their number matches, so a misspelt or misplaced key shows
  // up when a call is made.
  t.add(command("remove_library_folder", &remove_library_folder, "path", "purgeIndex"));
  t.add(command("start_scan", &start_scan, "paths", "sessionId"));
  t.add(slow_command("incremental_scan_paths", &incremental_scan_paths, "paths"));
  t.add(command("start_library_enrichment", &start_library_enrichment, "sessionId", "mode"));
  t.add(read_command("disk_usage_for_roots", &disk_usage_for_roots));
  t.add(read_command("list_library_profiles_cmd", &list_library_profiles_cmd));

  // Media queries.
  t.add(read_command("get_media_items", &get_media_items, "offset", "limit", "sortBy", "ascending"));
  // With no keys the call's arguments are not looked at, so even a raw byte payload, which fails
  // for every key, does not reject this call.
  t.add(read_command("get_media_count", &get_media_count));
  t.add(read_command("get_media_filtered", &get_media_filtered, "req"));
  t.add(read_command("get_media_item_by_id_cmd", &get_media_item_by_id_cmd, "id"));
  // Runs as a task but ends when its caller stops waiting. With kBare the text of a failed task
  // does not start with "search_media_cmd worker failed: ".
  t.add(task_read_command("search_media_cmd", kBare, &search_media_cmd, "query"));
  t.add(figure_command("home_stats", &home_stats));
  t.add(read_command("list_unreadable_files_cmd", &list_unreadable_files_cmd, "limit"));
  t.add(read_command("get_capture_time_cmd", &get_capture_time_cmd, "mediaId"));

  // Calendar and map.
  t.add(read_command("get_calendar_range_counts", &get_calendar_range_counts, "req"));
  t.add(read_command("get_library_calendar_bounds", &get_library_calendar_bounds, "req"));
  t.add(read_command("get_media_for_calendar_date", &get_media_for_calendar_date, "req"));
  // The handler's parameter type decides whether "filter" may be left out: a std::optional becomes
  // none, while any other type rejects the call with "command get_calendar_undated_count missing
  // required key filter" as the inner text.
  t.add(figure_command("get_calendar_undated_count", &get_calendar_undated_count, "filter"));
  t.add(figure_command("get_media_for_map_cmd", &get_media_for_map_cmd));
  t.add(figure_command("get_map_places_cmd", &get_map_places_cmd, "filter"));

  // The paged grids of the library and time screens.
  t.add(figure_command("get_media_months", &get_media_months, "req"));
  // The first months and the single pages are short reads, kept off the figures' threads so that
  // the figure rows around them cannot hold them up.
  t.add(read_command("get_media_first_months", &get_media_first_months, "req"));
  t.add(read_command("get_media_month_page", &get_media_month_page, "req"));
  t.add(figure_command("get_media_ids", &get_media_ids, "req"));
  t.add(figure_command("get_media_folders", &get_media_folders, "req"));
  t.add(figure_command("get_media_folder_labels", &get_media_folder_labels, "filter"));
  t.add(read_command("get_media_folder_page", &get_media_folder_page, "req"));
  t.add(figure_command("get_media_totals", &get_media_totals, "filter"));

  // Settings.
  t.add(read_command("get_settings", &get_settings));
  // Being a sync row, it is finished before a get_settings sent after it runs, since reads wait
  // for the writers sent before them.
  t.add(command("save_settings", &save_settings, "settings"));

  // User tags and sidecars.
  t.add(read_command("list_sorvi_user_tags_cmd", &list_sorvi_user_tags_cmd, "mediaId"));
  t.add(command("add_sorvi_user_tag_cmd", &add_sorvi_user_tag_cmd, "mediaId", "tagValue"));
  t.add(command("add_sorvi_user_tag_batch_cmd", &add_sorvi_user_tag_batch_cmd, "mediaIds",
                "tagValue"));
  t.add(command("remove_sorvi_user_tag_cmd", &remove_sorvi_user_tag_cmd, "rowId"));
  t.add(read_command("list_sorvi_user_tag_suggestions_cmd", &list_sorvi_user_tag_suggestions_cmd,
                "prefix", "limit"));
  t.add(command("write_xmp_sidecar", &write_xmp_sidecar, "filePath", "keywords"));
  t.add(command("write_xmp_sidecar_for_media", &write_xmp_sidecar_for_media, "mediaId",
                "keywords"));

  // Places.
  t.add(read_command("list_place_country_suggestions_cmd", &list_place_country_suggestions_cmd,
                "prefix", "limit"));
  t.add(read_command("list_place_city_suggestions_cmd", &list_place_city_suggestions_cmd, "prefix",
                "country", "limit"));
  t.add(slow_command("resolve_place_coordinates", &resolve_place_coordinates, "labels"));

  // Clean-up and recipes.
  t.add(figure_command("list_cleanup_recipes", &list_cleanup_recipes));
  t.add(figure_command("get_cleanup_hub_stats_cmd", &get_cleanup_hub_stats_cmd));
  t.add(read_command("list_recipe_runs_cmd", &list_recipe_runs_cmd, "limit"));
  // The four keys are read from left to right and the first failure ends the reading: if "ok" has
  // the wrong type and "affectedCount" is missing, the answer names only `ok`.
  t.add(command("record_recipe_run_cmd", &record_recipe_run_cmd, "recipeId", "ok", "detail",
                "affectedCount"));
  t.add(read_command("cleanup_progress_get", &cleanup_progress_get, "category"));
  t.add(command("cleanup_progress_increment", &cleanup_progress_increment, "category",
                "reviewedDelta", "archivedDelta"));
  t.add(task_read_command("get_duplicate_groups", kBare, &get_duplicate_groups, "nearThreshold"));
  t.add(task_read_command("get_duplicate_outline", kBare, &get_duplicate_outline,
                          "nearThreshold"));
  t.add(slow_command("recompute_organization_scores_cmd", &recompute_organization_scores_cmd));

  // Curation and protection.
  t.add(command("set_curation_label_cmd", &set_curation_label_cmd, "mediaId", "label"));
  t.add(command("set_protected_cmd", &set_protected_cmd, "mediaId", "protected"));
  t.add(command("set_media_capture_kind_cmd", &set_media_capture_kind_cmd, "mediaId", "kind"));
  t.add(command("set_media_capture_kind_batch_cmd", &set_media_capture_kind_batch_cmd, "mediaIds",
                "kind"));
  t.add(command("set_media_scene_tags_cmd", &set_media_scene_tags_cmd, "mediaId", "labels"));

  // Export presets.
  t.add(read_command("list_export_presets_cmd", &list_export_presets_cmd));
  t.add(command("save_export_preset_cmd", &save_export_preset_cmd, "name", "pattern",
                "criteriaJson"));
  t.add(command("delete_export_preset_cmd", &delete_export_preset_cmd, "id"));

  // Sort plans.
  t.add(read_command("get_sort_templates", &get_sort_templates));
  t.add(read_command("build_sort_plan_cmd", &build_sort_plan_cmd, "req"));
  // Registered with task_command, not task_read_command, so stops_with_caller stays false and a
  // caller that stops waiting does not stop the work halfway.
  t.add(task_command("apply_sort_plan_cmd", kNamed, &apply_sort_plan_cmd, "req", "xmpSidecars"));

  // Archive and undo.
  t.add(
      task_command("archive_media_paths", kNamed, &archive_media_paths, "paths", "archiveParent"));
  t.add(task_command("undo_last_manifest", kNamed, &undo_last_manifest));
  t.add(task_command("undo_manifest", kNamed, &undo_manifest, "manifestId"));
  // As a slow row it may wait on something other than the catalogue without holding up the
  // commands sent after it.
  t.add(slow_command("list_operation_manifests", &list_operation_manifests, "limit"));

  // Video.
  t.add(slow_command("video_scene_timestamps", &video_scene_timestamps, "path", "threshold"));
  t.add(slow_command("video_filmstrip_paths", &video_filmstrip_paths, "path", "everySecs"));
  t.add(slow_command("preview_video_frame_at_secs", &preview_video_frame_at_secs, "mediaId",
                     "secs"));

  // Faces and people.
  t.add(task_command("face_ensure_models", kNamed, &face_ensure_models));
  t.add(read_command("face_models_status", &face_models_status));
  // Keys name JSON parameters only. The TaskContext& in front, and a handle or state behind it,
  // get none, so "mediaId" fills the first parameter after those.
  t.add(task_command("face_index_media", kNamed, &face_index_media, "mediaId", "frameSecs",
                     "mergeWithExisting"));
  t.add(read_command("face_list_for_media", &face_list_for_media, "mediaId"));
  t.add(read_command("face_list_for_person", &face_list_for_person, "personId", "limit"));
  t.add(read_command("face_list_by_ids", &face_list_by_ids, "faceInstanceIds"));
  t.add(command("face_set_assignment", &face_set_assignment, "faceInstanceId", "personId"));
  t.add(command("face_clear_assignment", &face_clear_assignment, "faceInstanceId"));
  t.add(command("face_delete_face_instances", &face_delete_face_instances, "faceInstanceIds"));
  t.add(command("face_delete_unnamed_cluster", &face_delete_unnamed_cluster, "faceInstanceIds"));
  t.add(command("face_assign_name", &face_assign_name, "faceInstanceId", "displayName"));
  t.add(command("face_assign_name_bulk", &face_assign_name_bulk, "faceInstanceIds",
                "displayName"));
  t.add(command("face_reassign_person_display_name", &face_reassign_person_display_name,
                "personId", "displayName"));
  t.add(figure_command("face_list_trombinoscope", &face_list_trombinoscope, "unnamedLimit"));
  t.add(figure_command("face_list_trombinoscope_kept", &face_list_trombinoscope_kept,
                       "unnamedLimit"));
  t.add(command("face_match_unassigned", &face_match_unassigned, "limit"));
  t.add(figure_command("face_list_people", &face_list_people));
  t.add(figure_command("people_figures_cmd", &people_figures_cmd, "filter"));
  // The order of the keys matters here: if both parameters have the same type, swapping the keys
  // would still build, and the handler would get each id in the other's place.
  t.add(command("face_merge_people", &face_merge_people, "keepId", "removeId"));
  t.add(command("face_delete_person", &face_delete_person, "personId"));
  t.add(command("face_set_person_social_category", &face_set_person_social_category, "personId",
                "category"));
  t.add(command("face_set_person_cover", &face_set_person_cover, "personId", "mediaItemId"));
  t.add(command("media_assign_person_by_name", &media_assign_person_by_name, "mediaItemId",
                "displayName"));
  t.add(command("media_remove_person_link", &media_remove_person_link, "mediaItemId",
                "personId"));
  t.add(read_command("media_list_manual_people", &media_list_manual_people, "mediaItemId"));
  t.add(read_command("co_occurring_people_cmd", &co_occurring_people_cmd, "personId", "limit"));

  // Memories, trips and events.
  t.add(read_command("memory_bucket_get_covers_batch_cmd", &memory_bucket_get_covers_batch_cmd,
                "payload"));
  t.add(command("memory_bucket_set_cover_cmd", &memory_bucket_set_cover_cmd, "payload"));
  t.add(figure_command("list_trip_clusters_cmd", &list_trip_clusters_cmd));
  t.add(figure_command("list_event_albums_cmd", &list_event_albums_cmd));
  t.add(figure_command("list_memory_buckets_cmd", &list_memory_buckets_cmd, "req"));
  t.add(read_command("list_memory_bucket_media_cmd", &list_memory_bucket_media_cmd, "req"));
  t.add(figure_command("memory_places_cmd", &memory_places_cmd, "filter"));

  // AI features.
  t.add(command("start_ai_prefetch_cmd", &start_ai_prefetch_cmd));
  t.add(read_command("ai_prefetch_status_cmd", &ai_prefetch_status_cmd));
  t.add(read_command("get_smart_label_taxonomy", &get_smart_label_taxonomy));
  t.add(task_command("run_ai_heuristic_batch", kNamed, &run_ai_heuristic_batch, "limit"));
  t.add(task_command("run_ai_heuristic_one", kNamed, &run_ai_heuristic_one, "mediaId"));
  // The key "limit" is looked up only after "query" has been read, and the search starts only when
  // both could be.
  t.add(task_read_command("vector_search_cmd", kBare, &vector_search_cmd, "query", "limit"));

  // Reached only when no two rows share a name, as add panics on the first repeat; a clash
  // therefore shows when the table is built, not when a command is called.
  return t;
}

}  // namespace sorvi::app
