#include "commands/library_commands.h"

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/job_flags.h"
#include "base/text.h"
#include "command_fixture.h"
#include "core/scan/file_watcher.h"
#include "testing/fake_geocoder.h"
#include "testing/tool_run.h"

namespace sorvi::commands {
namespace {

using testing::add_media;
using testing::answer;
using testing::DispatchHarness;
using testing::photo_at;
using testing::rejection;

// A small picture at `path`, its folders made first.
void picture(const std::filesystem::path& path, const char* colour = "xc:gray") {
  std::filesystem::create_directories(path.parent_path());
  testing::make_picture(path, {"-size", "16x12", colour});
}

std::string path_argument(std::string_view path) {
  return fmt::format(R"({{"path":{}}})", Json(path).dump());
}

TEST(LibraryFolders, AreKeptExactlyAsGivenInTheOrderAdded) {
  DispatchHarness harness;
  for (const char* path : {"/b", "/a", "/b", " /c/ ", "/d/"}) {
    EXPECT_EQ(answer(harness, "add_library_folder", path_argument(path)), "null");
  }
  EXPECT_EQ(answer(harness, "list_library_folders"), R"(["/b","/a"," /c/ ","/d/"])");
}

// One folder added under three spellings once catalogued every file three times, so that
// the duplicate finder took the copies for extras of one another.
TEST(LibraryFolders, OneFolderUnderAnotherSpellingIsRefusedAndScannedOnce) {
  DispatchHarness harness;
  const testing::ScratchDir elsewhere;  // the data folder is never scanned
  const std::filesystem::path x = elsewhere.path() / "x";
  picture(x / "lib" / "a.jpg", "xc:red");
  picture(x / "lib" / "sub" / "b.jpg", "xc:blue");
  std::filesystem::create_directory_symlink(x / "lib", x / "link");
  const std::string lib = (x / "lib").string();
  answer(harness, "add_library_folder", path_argument(lib));

  struct Case {
    std::string path;
    std::string refusal;
  };
  const std::string quoted = debug_quote(lib);
  const Case refused[] = {
      // Once listed beside it, and removing it with its media emptied the other.
      {lib + "/",
       debug_quote(lib + "/") + " is the library folder " + quoted + " under another name"},
      {lib + "/../lib", debug_quote(lib + "/../lib") + " is the library folder " + quoted +
                            " under another name"},
      {(x / "link").string(),
       debug_quote((x / "link").string()) + " is the library folder " + quoted +
           " under another name"},
      {(x / "link" / "sub").string(), debug_quote((x / "link" / "sub").string()) +
                                          " lies inside the library folder " + quoted +
                                          ", reached by another name"},
      {lib + "/sub/..", debug_quote(lib + "/sub/..") + " is the library folder " + quoted +
                            " under another name"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rejection(harness, "add_library_folder", path_argument(c.path)), c.refusal);
  }
  // Spelled below it as the walk spells it, a folder gives the same paths: welcome.
  answer(harness, "add_library_folder", path_argument(lib + "/sub"));
  const Json listed = Json::parse(answer(harness, "list_library_folders"));
  EXPECT_EQ(listed, Json({lib, lib + "/sub"}));

  answer(harness, "start_scan", Json({{"paths", listed}, {"sessionId", "s1"}}).dump());
  ASSERT_TRUE(harness.events->wait_for("scan-done", std::chrono::minutes(1)).has_value());
  EXPECT_EQ(answer(harness, "get_media_count"), "2");
}

TEST(LibraryFolders, AnAddedFolderIsWatchedAtOnce) {
  DispatchHarness harness;
  const testing::ScratchDir elsewhere;  // the data folder is never watched
  const std::filesystem::path first = elsewhere.path() / "first";
  const std::filesystem::path added = elsewhere.path() / "added";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(added);
  // Whether the watcher reports a change in the folder: makes new pictures there until
  // a reported batch names one (its watch may come a moment after the request).
  int made = 0;
  auto reported = [&](const std::filesystem::path& folder) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      picture(folder / fmt::format("{}.jpg", made++));
      for (int wait = 0; wait < 30; ++wait) {
        for (const std::string& payload : harness.events->payloads_of("library-files-changed")) {
          if (payload.find((folder / "").string()) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return false;
  };
  answer(harness, "add_library_folder", path_argument(first.string()));
  scan::start_file_watcher(harness.events, harness.state->db, harness.state->thumbs_dir,
                           {.data_folder = scan::DataFolder(harness.state->data_dir)});
  // Once a change in the first folder is reported, the watcher has read the roots.
  ASSERT_TRUE(reported(first));
  answer(harness, "add_library_folder", path_argument(added.string()));
  EXPECT_TRUE(reported(added));
}

TEST(LibraryFolders, RemovingOneTouchesMediaOnlyWhenAskedToPurge) {
  DispatchHarness harness;
  std::vector<std::int64_t> ids;
  for (const char* path : {"/photos/a.jpg", "/photos/2020/b.jpg", "/photos2/c.jpg"}) {
    ids.push_back(add_media(harness, photo_at(path)));
  }
  // Face previews: the purge removes those of its rows, and only those no face left
  // names (c.jpg's face shares b.jpg's preview).
  const std::filesystem::path previews = harness.state->thumbs_dir / "face_previews";
  for (const char* name : {"1.jpg", "2.jpg"}) testing::write_file(previews / name, "x");
  run_sql(harness, fmt::format(R"(INSERT INTO face_instances
      (media_item_id, bbox_json, embedding, face_preview_path) VALUES
      ({}, '[]', x'', 'thumbs/face_previews/1.jpg'), ({}, '[]', x'', 'thumbs/face_previews/2.jpg'),
      ({}, '[]', x'', 'thumbs/face_previews/2.jpg'))",
                               ids[0], ids[1], ids[2]));
  answer(harness, "add_library_folder", path_argument("/photos"));
  answer(harness, "add_library_folder", path_argument("/photos2"));

  struct Step {
    const char* arguments;
    const char* result;
    const char* media_left;
  };
  const Step steps[] = {
      // Listed, no purge (absent, null or false): the media stay.
      {R"({"path":"/photos","purgeIndex":false})",
       R"({"removedFromList":true,"purgedMediaCount":0})", "3"},
      {R"({"path":"/photos2","purgeIndex":null})",
       R"({"removedFromList":true,"purgedMediaCount":0})", "3"},
      // No longer listed: the purge still removes the media under the folder, and only
      // those (never /photos2, whose name merely begins alike).
      {R"({"path":"/photos","purgeIndex":true})",
       R"({"removedFromList":false,"purgedMediaCount":2})", "1"},
      {R"({"path":"/elsewhere"})", R"({"removedFromList":false,"purgedMediaCount":0})", "1"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.arguments);
    EXPECT_EQ(answer(harness, "remove_library_folder", step.arguments), step.result);
    EXPECT_EQ(answer(harness, "get_media_count"), step.media_left);
    const bool a_is_left = std::string_view(step.media_left) == "3";
    EXPECT_EQ(std::filesystem::exists(previews / "1.jpg"), a_is_left);
  }
  EXPECT_EQ(answer(harness, "list_library_folders"), "[]");
  EXPECT_TRUE(std::filesystem::exists(previews / "2.jpg"));
}

TEST(LibraryFolders, APurgeAboveEveryFileIsRefusedAndTheFolderStaysListed) {
  DispatchHarness harness;
  add_media(harness, photo_at("/photos/a.jpg"));
  for (const char* folder : {"", "  ", "/", "//", "/./", ".", " / "}) {
    SCOPED_TRACE(folder);
    answer(harness, "add_library_folder", path_argument(folder));
    EXPECT_EQ(rejection(harness, "remove_library_folder",
                        fmt::format(R"({{"path":{},"purgeIndex":true}})", Json(folder).dump())),
              "refusing to purge a blank or root-only library folder: it would remove every "
              "media item");
    EXPECT_EQ(answer(harness, "list_library_folders"), Json::array({folder}).dump());
    EXPECT_EQ(answer(harness, "get_media_count"), "1");
    // Without the purge the folder simply leaves the list.
    EXPECT_EQ(answer(harness, "remove_library_folder", path_argument(folder)),
              R"({"removedFromList":true,"purgedMediaCount":0})");
  }
}

// A refusal's text and the code the interface words it by.
using Refusal = std::pair<std::string, std::string>;

// Sets a job flag for the life of the object, as a running job would.
class RunningJob {
 public:
  explicit RunningJob(JobFlag& flag) : release_(flag) { EXPECT_TRUE(flag.try_claim()); }

 private:
  JobFlagRelease release_;
};

TEST(JobStarts, ARunningJobKeepsTheOtherFromStartingAndLeavesTheFlagsAlone) {
  DispatchHarness harness;
  const std::string scan = R"({"paths":["/photos"],"sessionId":"s1"})";
  const std::string enrich = R"({"sessionId":"e1"})";
  {
    RunningJob enrichment(enrichment_running_flag());
    EXPECT_EQ(coded_rejection(harness, "start_scan", scan),
              Refusal("Library enrichment is running. Wait for it to finish.", "enrichment_running"));
    EXPECT_FALSE(scan_running_flag().is_set());
    EXPECT_EQ(coded_rejection(harness, "start_library_enrichment", enrich),
              Refusal("Library enrichment already running", "enrichment_running"));
    EXPECT_TRUE(enrichment_running_flag().is_set());
  }
  {
    RunningJob scanning(scan_running_flag());
    EXPECT_EQ(coded_rejection(harness, "start_scan", scan),
              Refusal("Scan already running", "scan_running"));
    EXPECT_EQ(coded_rejection(harness, "start_library_enrichment", enrich),
              Refusal("A scan is in progress. Finish it before enriching.", "scan_running"));
    EXPECT_FALSE(enrichment_running_flag().is_set());
    EXPECT_TRUE(scan_running_flag().is_set());
  }
}

TEST(JobStarts, EnrichmentModesRefusedBySettingsGiveTheirClaimBack) {
  DispatchHarness harness;
  struct Case {
    const char* settings;  // the stored values that turn a feature off
    const char* mode;
    const char* refusal;
    const char* code;
  };
  const Case cases[] = {
      {"('face_grouping_enabled', 'false')", "people",
       "Turn on local photo scanning and face grouping in Settings to find people.", "people_off"},
      {"('local_photo_scanning', 'false')", "people",
       "Turn on local photo scanning and face grouping in Settings to find people.", "people_off"},
      {"('scene_analysis_enabled', 'false')", "scenes",
       "Turn on local photo scanning and scene labels in Settings.", "scenes_off"},
      {"('local_photo_scanning', 'false')", "scenes",
       "Turn on local photo scanning and scene labels in Settings.", "scenes_off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.settings, c.mode));
    testing::run_sql(harness, fmt::format(
        "DELETE FROM settings; INSERT INTO settings (key, value) VALUES {};", c.settings));
    EXPECT_EQ(coded_rejection(harness, "start_library_enrichment",
                              fmt::format(R"({{"sessionId":"e","mode":"{}"}})", c.mode)),
              Refusal(c.refusal, c.code));
    EXPECT_FALSE(enrichment_running_flag().is_set());
  }
}

// An enrichment runs on its own thread with its own catalogue: while it waits for the
// geocoding service, a scan and a second enrichment are refused; when it ends, its
// claim is given back before it says so.
TEST(JobStarts, AnEnrichmentRunsOnItsOwnThreadAndKeepsAScanOutWhileItRuns) {
  DispatchHarness harness;
  testing::FakeGeocoder service([](const std::string& target) -> testing::GeocoderAnswer {
    if (target.starts_with("/search")) return {.hang = true};
    return {.body = R"({"address":{"country":"Norway","city":"Oslo"}})"};
  });
  ::setenv("SORVI_GEOCODER_URL", service.base().c_str(), 1);
  testing::run_sql(harness, "INSERT INTO settings (key, value) VALUES ('place_names_online_lookup', 'true')");
  MediaItem named = photo_at("/photos/named.jpg");
  named.place_city = "Bergen";
  MediaItem located = photo_at("/photos/located.jpg");
  located.gps_lat = 59.91;
  located.gps_lon = 10.75;
  add_media(harness, named);
  add_media(harness, located);

  EXPECT_EQ(answer(harness, "start_library_enrichment", R"({"sessionId":"e1","mode":"places"})"),
            R"("e1")");
  ASSERT_TRUE(service.wait_for_requests(1));
  EXPECT_EQ(rejection(harness, "start_scan", R"({"paths":["/photos"],"sessionId":"s1"})"),
            "Library enrichment is running. Wait for it to finish.");
  EXPECT_EQ(rejection(harness, "start_library_enrichment", R"({"sessionId":"e2"})"),
            "Library enrichment already running");
  EXPECT_FALSE(scan_running_flag().is_set());

  // The search's connection closes without an answer; the reverse look-up is answered.
  service.release_hanging();
  const std::optional<std::string> done =
      harness.events->wait_for("enrichment-done", std::chrono::minutes(1));
  ::unsetenv("SORVI_GEOCODER_URL");
  ASSERT_TRUE(done.has_value());
  // The search that got no answer is reported as the item's failure, with its cause
  // (whose last words are the HTTP client's own).
  EXPECT_THAT(*done, ::testing::MatchesRegex(
                         R"(\{"mediaTotal":2,"photosTotal":2,"facesRan":0,"clipRan":0,"placesRan":1,)"
                         R"("matchedFaces":0,"placesFailed":1,)"
                         R"("placesFailure":"Nominatim search \\"Bergen\\": [^"]+",)"
                         R"("sessionId":"e1","ok":true\})"));
  EXPECT_FALSE(enrichment_running_flag().is_set());
  EXPECT_EQ(service.targets(),
            (std::vector<std::string>{
                "/search?q=Bergen&format=jsonv2&limit=1",
                "/reverse?format=jsonv2&lat=59.91&lon=10.75&accept-language=en"}));
  EXPECT_NE(answer(harness, "get_media_item_by_id_cmd", R"({"id":2})")
                .find(R"("placeCity":"Oslo")"),
            std::string::npos);
}

TEST(Scans, AScanRunsOnItsOwnThreadAndGivesItsClaimBack) {
  DispatchHarness harness;
  const testing::ScratchDir elsewhere;  // the data folder is never scanned
  const std::filesystem::path library = elsewhere.path() / "library";
  picture(library / "a.jpg", "xc:red");
  picture(library / "b.png", "xc:blue");
  answer(harness, "add_library_folder", path_argument(library.string()));

  EXPECT_EQ(answer(harness, "start_scan",
                   fmt::format(R"({{"paths":[{}],"sessionId":"s1"}})", Json(library).dump())),
            R"("s1")");
  const std::optional<std::string> done =
      harness.events->wait_for("scan-done", std::chrono::minutes(1));
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(*done, R"({"sessionId":"s1","discovered":2,"indexedOk":2,"indexedFailed":0,"missingRoots":[],"outOfReach":[]})");
  EXPECT_FALSE(scan_running_flag().is_set());
  EXPECT_EQ(answer(harness, "get_media_count"), "2");
}

TEST(Scans, IncrementalIndexingTakesExistingMediaFilesOutsidePausedFolders) {
  DispatchHarness harness;
  const testing::ScratchDir elsewhere;  // the data folder is never catalogued
  const std::filesystem::path dir = elsewhere.path();
  for (const char* name : {"lib/a.jpg", "paused/b.jpg", "paused2/c.jpg", "lib/bad.jpg"}) {
    picture(dir / name);
  }
  std::filesystem::create_symlink(dir / "lib/a.jpg", dir / "lib/link.jpg");
  std::ofstream(dir / "lib/notes.txt") << "not a picture";
  // A picture cut short: its row is written, but it is not counted as indexed.
  testing::make_picture(dir / "lib/cut.jpg", {"-seed", "2", "-size", "320x240", "plasma:"});
  const std::string whole = testing::read_file(dir / "lib/cut.jpg");
  testing::write_file(dir / "lib/cut.jpg", whole.substr(0, whole.size() / 10));
  testing::run_sql(harness, fmt::format("INSERT INTO settings (key, value) VALUES "
                                        "('paused_library_roots', '[\"{}\"]')",
                                        (dir / "paused").string()));
  // The catalogue refuses the row of bad.jpg: its indexing fails.
  testing::run_sql(harness,
                   "CREATE TRIGGER refuse BEFORE INSERT ON media_items "
                   "WHEN NEW.file_name = 'bad.jpg' BEGIN SELECT RAISE(ABORT, 'refused'); END");

  std::vector<std::string> paths;
  for (const char* name : {"lib/a.jpg", "lib/a.jpg", "paused/b.jpg", "paused2/c.jpg", "lib",
                           "lib/missing.jpg", "lib/link.jpg", "lib/notes.txt", "lib/bad.jpg",
                           "lib/cut.jpg"}) {
    paths.push_back((dir / name).string());
  }
  // a.jpg twice, and c.jpg: "paused" does not cover the folder "paused2".
  EXPECT_EQ(answer(harness, "incremental_scan_paths", Json({{"paths", paths}}).dump()), "3");
  EXPECT_EQ(answer(harness, "get_media_count"), "3");
}

// "/x/lib//a.jpg" given to the incremental indexing made a second row beside the scan's.
TEST(Scans, IncrementalIndexingKeepsOneRowPerFileHoweverItIsNamed) {
  DispatchHarness harness;
  const testing::ScratchDir elsewhere;
  const std::string lib = (elsewhere.path() / "lib").string();
  picture(lib + "/sub/a.jpg");
  std::filesystem::create_directory_symlink(lib, elsewhere.path() / "link");
  answer(harness, "add_library_folder", path_argument(lib));
  const Json paths = {lib + "//sub/a.jpg", lib + "/./sub/a.jpg", lib + "/sub/../sub/a.jpg",
                      (elsewhere.path() / "link" / "sub" / "a.jpg").string()};
  EXPECT_EQ(answer(harness, "incremental_scan_paths", Json({{"paths", paths}}).dump()), "4");
  answer(harness, "start_scan", Json({{"paths", {lib}}, {"sessionId", "s1"}}).dump());
  ASSERT_TRUE(harness.events->wait_for("scan-done", std::chrono::minutes(1)).has_value());
  EXPECT_EQ(answer(harness, "get_media_count"), "1");
  auto catalog = harness.state->db->lock();
  ASSERT_TRUE(catalog);
  const Result<std::optional<MediaItem>> row =
      db::get_media_item_by_path(**catalog, lib + "/sub/a.jpg");
  EXPECT_TRUE(row && row->has_value());
}

// A path holding a NUL once reached the file system as the text before the NUL: a scan
// of "/lib\0/evil" catalogued the files of "/lib" under paths that named nothing.
TEST(PathArguments, APathHoldingANulIsRefusedBeforeAnythingHappens) {
  DispatchHarness harness;
  const std::filesystem::path library = harness.data_dir.path() / "lib";
  picture(library / "a.jpg");
  const std::string cut = library.string() + '\0' + "/evil";
  const std::string refusal = "path contains a NUL character: " + debug_quote(cut);
  struct Case {
    const char* command;
    Json arguments;
  };
  const Case cases[] = {
      {"add_library_folder", {{"path", cut}}},
      {"remove_library_folder", {{"path", cut}, {"purgeIndex", true}}},
      {"start_scan", {{"paths", {library.string(), cut}}, {"sessionId", "s1"}}},
      {"incremental_scan_paths", {{"paths", {(library / "a.jpg").string(), cut}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(rejection(harness, c.command, c.arguments.dump()), refusal);
  }
  EXPECT_EQ(answer(harness, "list_library_folders"), "[]");
  EXPECT_EQ(answer(harness, "get_media_count"), "0");
  EXPECT_FALSE(scan_running_flag().is_set());
  EXPECT_TRUE(harness.events->payloads_of("scan-done").empty());
}

TEST(DiskUsage, CountsTheVolumeOfTheRootsOnce) {
  DispatchHarness harness;
  EXPECT_EQ(answer(harness, "disk_usage_for_roots"), R"({"usedBytes":0,"totalBytes":0})");

  const std::filesystem::path library = harness.data_dir.path() / "library";
  std::filesystem::create_directories(library / "more");
  answer(harness, "add_library_folder", path_argument(library.string()));
  const Json one = Json::parse(answer(harness, "disk_usage_for_roots"));
  EXPECT_GT(one.at("totalBytes").get<std::uint64_t>(), 0u);
  EXPECT_LE(one.at("usedBytes").get<std::uint64_t>(), one.at("totalBytes").get<std::uint64_t>());

  // A second folder on the same volume, and one that does not exist yet, add nothing.
  answer(harness, "add_library_folder", path_argument((library / "more").string()));
  answer(harness, "add_library_folder", path_argument((library / "not yet").string()));
  const Json three = Json::parse(answer(harness, "disk_usage_for_roots"));
  EXPECT_EQ(three.at("totalBytes"), one.at("totalBytes"));
}

}  // namespace
}  // namespace sorvi::commands
