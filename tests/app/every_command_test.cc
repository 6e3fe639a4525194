// Every command of the table answers a call with valid arguments through its own
// handler: none is a stand-in that only says it is missing, and none refuses the
// arguments the front end sends at their simplest.

#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "core/ai/ai_settings.h"
#include "dispatch_harness.h"

namespace sorvi::app {
namespace {

// The simplest valid arguments of each command, on an empty catalogue.
const std::map<std::string, std::string, std::less<>> kMinimalArguments = {
    {"pick_folder", "{}"},
    {"add_library_folder", R"({"path":"/nonexistent/sorvi-test-library"})"},
    {"list_library_folders", "{}"},
    {"remove_library_folder", R"({"path":"/nonexistent/sorvi-test-library"})"},
    {"start_scan", R"({"paths":[],"sessionId":"s"})"},
    {"incremental_scan_paths", R"({"paths":[]})"},
    {"start_library_enrichment", R"({"sessionId":"e","mode":"places"})"},
    {"disk_usage_for_roots", "{}"},
    {"list_library_profiles_cmd", "{}"},
    {"get_media_items", R"({"offset":0,"limit":10,"sortBy":"date","ascending":false})"},
    {"get_media_count", "{}"},
    {"get_media_filtered", R"({"req":{"offset":0,"limit":10,"sortBy":"date","ascending":false}})"},
    {"get_media_item_by_id_cmd", R"({"id":1})"},
    {"search_media_cmd", R"({"query":"beach"})"},
    {"home_stats", "{}"},
    {"list_unreadable_files_cmd", R"({"limit":null})"},
    {"get_capture_time_cmd", R"({"mediaId":1})"},
    {"get_calendar_range_counts", R"({"req":{"start":"2024-01-01","endExclusive":"2024-02-01"}})"},
    {"get_library_calendar_bounds", R"({"req":{}})"},
    {"get_media_for_calendar_date",
     R"({"req":{"date":"2024-01-01","sortBy":"date","ascending":true,"offset":0,"limit":10}})"},
    {"get_calendar_undated_count", R"({"filter":{}})"},
    {"get_media_for_map_cmd", "{}"},
    {"get_map_places_cmd", R"({"filter":{}})"},
    {"get_media_months", R"({"req":{}})"},
    {"get_media_first_months",
     R"({"req":{"scope":{"search":{"text":"IMG_1","hits":[]}},"oldestFirst":false,"atLeast":100}})"},
    {"get_media_month_page",
     R"({"req":{"month":"2024-01","sortBy":"date","ascending":false,"offset":0,"limit":10}})"},
    {"get_media_ids", R"({"req":{"folder":"Photos / 2024"}})"},
    {"get_media_folders", R"({"req":{"sortBy":"date","ascending":false}})"},
    {"get_media_folder_labels", R"({"filter":{}})"},
    {"get_media_folder_page",
     R"({"req":{"sortBy":"date","ascending":false,"labels":["Photos / 2024"]}})"},
    {"get_media_totals", R"({"filter":{"mediaType":"photo"}})"},
    {"get_settings", "{}"},
    {"list_sorvi_user_tags_cmd", R"({"mediaId":1})"},
    {"add_sorvi_user_tag_cmd", R"({"mediaId":1,"tagValue":"summer"})"},
    {"add_sorvi_user_tag_batch_cmd", R"({"mediaIds":[1],"tagValue":"summer"})"},
    {"remove_sorvi_user_tag_cmd", R"({"rowId":1})"},
    {"list_sorvi_user_tag_suggestions_cmd", R"({"prefix":"su"})"},
    {"write_xmp_sidecar", R"({"filePath":"/nonexistent/a.jpg","keywords":["summer"]})"},
    {"write_xmp_sidecar_for_media", R"({"mediaId":1,"keywords":["summer"]})"},
    {"list_place_country_suggestions_cmd", R"({"prefix":"fr"})"},
    {"list_place_city_suggestions_cmd", R"({"prefix":"pa"})"},
    {"resolve_place_coordinates", R"({"labels":[]})"},
    {"list_cleanup_recipes", "{}"},
    {"get_cleanup_hub_stats_cmd", "{}"},
    {"list_recipe_runs_cmd", "{}"},
    {"record_recipe_run_cmd", R"({"recipeId":"blurry","ok":true,"affectedCount":0})"},
    {"cleanup_progress_get", R"({"category":"exact"})"},
    {"cleanup_progress_increment", R"({"category":"exact","reviewedDelta":1,"archivedDelta":0})"},
    {"get_duplicate_groups", R"({"nearThreshold":10})"},
    {"get_duplicate_outline", R"({"nearThreshold":10})"},
    {"recompute_organization_scores_cmd", "{}"},
    {"set_curation_label_cmd", R"({"mediaId":1,"label":"keep"})"},
    {"set_protected_cmd", R"({"mediaId":1,"protected":true})"},
    {"set_media_capture_kind_cmd", R"({"mediaId":1,"kind":"personal"})"},
    {"set_media_capture_kind_batch_cmd", R"({"mediaIds":[1],"kind":"camera"})"},
    {"set_media_scene_tags_cmd", R"({"mediaId":1,"labels":["beach"]})"},
    {"list_export_presets_cmd", "{}"},
    {"save_export_preset_cmd", R"({"name":"By year","pattern":"{year}","criteriaJson":"{}"})"},
    {"delete_export_preset_cmd", R"({"id":1})"},
    {"get_sort_templates", "{}"},
    {"build_sort_plan_cmd",
     R"({"req":{"pattern":"{year}","destRoot":"/nonexistent/sorted","offset":0,"limit":10}})"},
    {"apply_sort_plan_cmd", R"({"req":{"entries":[],"dryRun":true}})"},
    {"archive_media_paths", R"({"paths":[]})"},
    {"undo_last_manifest", "{}"},
    {"undo_manifest", "{}"},
    {"list_operation_manifests", "{}"},
    {"video_scene_timestamps", R"({"path":"/nonexistent/a.mp4","threshold":"0.3"})"},
    {"video_filmstrip_paths", R"({"path":"/nonexistent/a.mp4","everySecs":1.0})"},
    {"preview_video_frame_at_secs", R"({"mediaId":1,"secs":0.5})"},
    {"face_ensure_models", "{}"},
    {"face_models_status", "{}"},
    {"face_index_media", R"({"mediaId":1})"},
    {"face_list_for_media", R"({"mediaId":1})"},
    {"face_list_for_person", R"({"personId":1})"},
    {"face_list_by_ids", R"({"faceInstanceIds":[]})"},
    {"face_set_assignment", R"({"faceInstanceId":1})"},
    {"face_clear_assignment", R"({"faceInstanceId":1})"},
    {"face_delete_face_instances", R"({"faceInstanceIds":[]})"},
    {"face_delete_unnamed_cluster", R"({"faceInstanceIds":[]})"},
    {"face_assign_name", R"({"faceInstanceId":1,"displayName":"Ann"})"},
    {"face_assign_name_bulk", R"({"faceInstanceIds":[1],"displayName":"Ann"})"},
    {"face_reassign_person_display_name", R"({"personId":1,"displayName":"Ann"})"},
    {"face_list_trombinoscope", "{}"},
    {"face_list_trombinoscope_kept", "{}"},
    {"face_match_unassigned", R"({"limit":10})"},
    {"face_list_people", "{}"},
    {"people_figures_cmd", R"({"filter":{}})"},
    {"face_merge_people", R"({"keepId":1,"removeId":2})"},
    {"face_delete_person", R"({"personId":1})"},
    {"face_set_person_social_category", R"({"personId":1,"category":"family"})"},
    {"face_set_person_cover", R"({"personId":1})"},
    {"media_assign_person_by_name", R"({"mediaItemId":1,"displayName":"Ann"})"},
    {"media_remove_person_link", R"({"mediaItemId":1,"personId":1})"},
    {"media_list_manual_people", R"({"mediaItemId":1})"},
    {"co_occurring_people_cmd", R"({"personId":1})"},
    {"memory_bucket_get_covers_batch_cmd", R"({"payload":{"bucketIds":["place:paris"]}})"},
    {"memory_bucket_set_cover_cmd", R"({"payload":{"bucketId":"place:paris"}})"},
    {"list_trip_clusters_cmd", "{}"},
    {"list_event_albums_cmd", "{}"},
    {"list_memory_buckets_cmd", R"({"req":{"kind":"timeline"}})"},
    {"list_memory_bucket_media_cmd", R"({"req":{"kind":"moments","sceneLabel":"beach","offset":0,"limit":10}})"},
    {"memory_places_cmd", R"({"filter":{}})"},
    {"start_ai_prefetch_cmd", "{}"},
    {"ai_prefetch_status_cmd", "{}"},
    {"get_smart_label_taxonomy", "{}"},
    {"run_ai_heuristic_batch", R"({"limit":0})"},
    {"run_ai_heuristic_one", R"({"mediaId":1})"},
    {"vector_search_cmd", R"({"query":""})"},
};

// Nothing may leave the machine: no host Python to build the AI environment with, the
// model store and the geocoder on a closed port.
void keep_on_this_machine(AppState& state) {
  // The lambda stands in for the environment lookup, so the AI settings are built from the answers
  // given here and not from the shell that runs the tests. The geocoder address takes another
  // route: setenv writes it into the process environment, where the last argument 1 replaces a
  // value already present, and it stays set for tests that run later in the same process.
  state.ai_settings = ai::ai_settings_from_environment([](const char* name) -> std::optional<std::string> {
    // The name arrives as a C string. Copying it into a std::string makes the comparisons below
    // compare characters; == between a const char* and a literal would compare addresses.
    const std::string key = name;
    if (key == "SORVI_PYTHON") return "/nonexistent/python3";
    // Port 1 on the loopback address keeps a download attempt on this computer, even when a
    // command such as start_ai_prefetch_cmd tries to reach the store.
    if (key == "SORVI_MODEL_STORE") return "https://127.0.0.1:1/models";
    // Any other variable reads as unset, so a value exported on a developer's machine cannot
    // change the outcome.
    return std::nullopt;
  });
  ::setenv("SORVI_GEOCODER_URL", "https://127.0.0.1:1", 1);
}

// One harness serves the whole loop, so the commands run one after another in table order against
// the same application object. The arguments therefore have to stay valid whatever the earlier
// rows did, and the checks look for two refusal texts instead of expecting particular results.
TEST(EveryCommand, AnswersThroughItsOwnHandlerWithTheSimplestValidArguments) {
  // The isolation function is handed over at construction, ahead of the first call, because the
  // settings and the geocoder address have to be in place before a command can use them.
  testing::DispatchHarness harness(standard_command_table(), true, keep_on_this_machine);
  // save_settings takes the whole settings object, as the front end sends it back.
  const Reply settings = harness.call("get_settings");
  // The body is pasted into the save_settings arguments further down, so a failed reply must end
  // the test here; an error text in that place would make a later failure misleading.
  ASSERT_TRUE(settings.ok) << settings.body;

  // The harness took its own table as a temporary, so a second one is built by the same function
  // to read the names from. Keeping it in a local variable also keeps the rows alive while the
  // loop holds references to them.
  const CommandTable table = standard_command_table();
  // Walking the table instead of the argument map is what makes the test complete: a newly added
  // command is picked up by itself and fails at the lookup until simple arguments are listed for
  // it.
  for (const CommandRow& row : table.rows()) {
    // The expectations print only the reply body, so the trace is what tells which command a
    // failure belongs to.
    SCOPED_TRACE(row.name);
    std::string arguments;
    // This command has no entry in the map because its arguments depend on the settings read at
    // run time.
    if (row.name == "save_settings") {
      // The body goes in as raw JSON, without quotes or escaping, so it becomes a nested object: a
      // body of {"a":1} gives {"settings":{"a":1}}.
      arguments = R"({"settings":)" + settings.body + "}";
    } else {
      const auto minimal = kMinimalArguments.find(row.name);
      // This has to be an ASSERT, since the next line dereferences the iterator and end() must not
      // be dereferenced. It leaves the whole test, so rows after the first unlisted command are
      // not tried in that run.
      ASSERT_NE(minimal, kMinimalArguments.end()) << "no simplest arguments listed for " << row.name;
      arguments = minimal->second;
    }
    // reply.ok is deliberately left out of the checks. Many arguments name a row or path that need
    // not exist, such as media id 1 or a file under /nonexistent, and an error about that still
    // shows that the handler ran.
    const Reply reply = harness.call(row.name, arguments);
    // The search covers the whole body, whether the call succeeded or failed, and depends on this
    // exact wording: if the text for a missing command changes, the literal has to change with it.
    // EXPECT lets the loop go on, so one run reports every command that answers this way.
    EXPECT_EQ(reply.body.find("not implemented"), std::string::npos) << reply.body;
    // Only a refusal of the arguments themselves counts. An error with other wording, for instance
    // about an absent file, passes.
    EXPECT_EQ(reply.body.find("invalid args"), std::string::npos) << reply.body;
  }
}

}  // namespace
}  // namespace sorvi::app
