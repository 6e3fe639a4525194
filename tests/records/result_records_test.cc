/*
 * Builds result records by hand, turns them into JSON with to_json_text and compares the text with
 * literals, so key names, key order, number format and null handling are all pinned. Whole outputs
 * are compared where practical; a few checks look only at the start, the end or a fragment. The
 * tests share nothing but two non-finite constants, so they can run in any order. Adding, renaming
 * or moving a field in a record means changing the matching literal here.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "records/ai_records.h"
#include "records/library_records.h"
#include "records/media_item.h"
#include "records/organise_records.h"
#include "records/people_records.h"

namespace sorvi {
namespace {

// JSON has no spelling for NaN or infinity, so these two values probe what the writer puts in
// their place.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Two kinds of unset optional are told apart here: most are written as null, while socialCategory
// and sourceFrameSecs vanish together with their key.
TEST(ResultRecords, OmittedFieldsLeaveNoKeyAndNoDanglingComma) {
  // The omitted field is the last one, so a comma written after faceCount in advance would leave
  // invalid JSON before the closing brace.
  EXPECT_EQ(to_json_text(PersonSummary{4, "Ann", 2, std::nullopt}),
            R"({"id":4,"displayName":"Ann","faceCount":2})");
  EXPECT_EQ(to_json_text(PersonSummary{4, "Ann", 2, "family"}),
            R"({"id":4,"displayName":"Ann","faceCount":2,"socialCategory":"family"})");

  // Only some fields are set; the rest show the defaults, with unset optionals as null and plain
  // numbers as 0.
  TrombinoscopeRow row;
  row.row_kind = "unnamed_cluster";
  row.file_path = "/p/a.jpg";
  row.media_type = "photo";
  // The floats must be written in their own short form: 0.1f gives 0.1, not the longer digits it
  // has once widened to double. The NaN becomes null in its place, so the box keeps four entries.
  row.bbox = {0.1f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 4.5f};
  row.face_instance_ids = {7, 9};
  EXPECT_EQ(to_json_text(row),
            R"({"rowKind":"unnamed_cluster","personId":null,"displayName":null,"faceCount":0,)"
            R"("representativeFaceId":0,"mediaItemId":0,"filePath":"/p/a.jpg","thumbnailPath":null,)"
            R"("mediaType":"photo","width":null,"height":null,"bbox":[0.1,2.0,null,4.5],)"
            R"("faceInstanceIds":[7,9],"facePreviewPath":null})");

  // The infinity lands in matchConfidence and comes out as null. The final std::nullopt is
  // source_frame_secs, whose key is therefore absent, and the empty box is written as [].
  FaceRecord face{1, 2, {}, std::nullopt, std::nullopt, kInf, std::nullopt, std::nullopt};
  EXPECT_EQ(to_json_text(face),
            R"({"id":1,"mediaItemId":2,"bbox":[],"personId":null,"personName":null,)"
            R"("matchConfidence":null,"facePreviewPath":null})");
  // Whether the key appears depends on the optional holding a value, not on that value being
  // finite: unset gives no key, NaN gives the key with null, and 1.5 gives the number.
  face.source_frame_secs = kNaN;
  EXPECT_TRUE(to_json_text(face).ends_with(R"("facePreviewPath":null,"sourceFrameSecs":null})"));
  face.source_frame_secs = 1.5;
  // The closing brace in the searched text also pins sourceFrameSecs as the last key.
  EXPECT_NE(to_json_text(face).find(R"("sourceFrameSecs":1.5})"), std::string::npos);
}

TEST(ResultRecords, NonFiniteRealsBecomeNull) {
  // The initialiser stops at the infinite rate, so the trailing code field keeps its default and
  // is written as null rather than left out.
  EXPECT_EQ(to_json_text(ScanProgress{"s1", "index", 8, 20, "/p/a.jpg", kInf}),
            R"({"sessionId":"s1","phase":"index","done":8,"total":20,"currentPath":"/p/a.jpg","itemsPerSec":null,"code":null})");
  EventAlbum album;
  album.id = "ev1";
  album.title = "May";
  // The NaN score reads the same as the unset dates beside it: in the output, null does not say
  // which of the two it was.
  album.score = kNaN;
  EXPECT_EQ(to_json_text(album),
            R"({"id":"ev1","title":"May","startAt":null,"endAt":null,"mediaIds":[],"score":null,"placeLabel":null,"itemCount":0})");
}

TEST(ResultRecords, HomeStatsOfAnEmptyCatalogue) {
  // Empty lists must come out as [] and not null, and the zero health score has no decimal point,
  // unlike the coordinates tested below.
  EXPECT_EQ(to_json_text(HomeStats{}),
            R"({"mediaCount":0,"photoCount":0,"videoCount":0,"duplicateExtraFiles":0,)"
            R"("blurryPhotoCount":0,"missingDateCount":0,"unnamedFacesCount":0,)"
            R"("momentsLabelCount":0,"topPlaces":[],"topScenes":[],"libraryHealthScore":0})");
  HomeStats stats;
  // A place and its count form a two-element array, not an object with keys, so their order
  // carries the meaning.
  stats.top_places = {{"Oslo", 3}};
  EXPECT_NE(to_json_text(stats).find(R"("topPlaces":[["Oslo",3]])"), std::string::npos);
}

TEST(ResultRecords, TextsAreEscapedAndRealsKeepTheirPoint) {
  // The name mixes a quote, a backslash, a newline and the control byte 0x01, which need escaping,
  // with é, which must pass through unchanged. The criteria are JSON held as text, so they are
  // written as an escaped string and not nested as an object.
  ExportPreset preset{1, "q\" \\ \n \x01 é", "{year}", R"({"a":1})", 10, 11};
  EXPECT_EQ(to_json_text(preset),
            R"({"id":1,"name":"q\" \\ \n \u0001 é","pattern":"{year}","criteriaJson":"{\"a\":1}","createdAt":10,"updatedAt":11})");
  // A whole-number real keeps its point: latitude 3 is written as 3.0.
  EXPECT_EQ(to_json_text(PlaceCoordinate{"Paris", 3, 2.35}),
            R"({"label":"Paris","lat":3.0,"lon":2.35})");
}

TEST(ResultRecords, MediaItemWritesAll37Keys) {
  MediaItem item;
  item.id = 5;
  item.file_path = "/p/a.jpg";
  item.file_name = "a.jpg";
  item.media_type = "photo";
  // Each coordinate is handled alone: the NaN latitude becomes null while the longitude 45 is
  // still written, as 45.0.
  item.gps_lat = kNaN;
  item.gps_lon = 45;
  const std::string json = to_json_text(item);
  EXPECT_EQ(json,
            R"({"id":5,"filePath":"/p/a.jpg","fileName":"a.jpg","fileSize":null,"fileHash":null,)"
            R"("mediaType":"photo","width":null,"height":null,"capturedAt":null,"gpsLat":null,)"
            R"("gpsLon":45.0,"cameraMake":null,"cameraModel":null,"lens":null,"iso":null,)"
            R"("aperture":null,"shutterSpeed":null,"focalLength":null,"durationSecs":null,)"
            R"("thumbnailPath":null,"phash":null,"blurScore":null,"aestheticScore":null,)"
            R"("sceneTags":null,"indoorOutdoor":null,"faceCount":null,"transcript":null,)"
            R"("placeCountry":null,"placeCity":null,"indexedAt":null,"modifiedAt":null,)"
            R"("isProtected":false,"curationLabel":null,"cleanupReviewedAt":null,)"
            R"("highlightScore":null,"isDuplicateExtra":false,"captureKind":"camera"})");
  // Parsing the text back checks that it is well-formed, and the count must be raised along with
  // the literal above when a key is added.
  EXPECT_EQ(Json::parse(json).size(), 37u);

  // Only the frame around the items is checked, since the item's own text was compared above. The
  // 19 characters taken run from the opening brace to the colon after "items".
  DuplicateGroup group{"g1", {item}, std::nullopt, "exact_duplicate", "high"};
  const std::string group_json = to_json_text(group);
  EXPECT_EQ(group_json.substr(0, 19), R"({"id":"g1","items":)");
  EXPECT_NE(group_json.find(R"(,"bestId":null,"reason":"exact_duplicate","confidence":"high"})"),
            std::string::npos);
}

TEST(ResultRecords, RemainingRecordsKeepDeclaredKeyOrder) {
  // Each entry pairs the text a record produces with the text expected, and serialising happens
  // while the array is built. Some initialisers stop early on purpose: partlyUndone and
  // pythonMissing are not given, yet must appear as false.
  const std::pair<std::string, const char*> cases[] = {
      {to_json_text(CalendarBounds{"2024-01-02", "2024-05-17"}), R"({"min":"2024-01-02","max":"2024-05-17"})"},
      {to_json_text(CalendarDayCount{"2024-05-17", 3}), R"({"date":"2024-05-17","count":3})"},
      {to_json_text(MediaMonthCount{"2024-05", 7, 2}), R"({"month":"2024-05","count":7,"videos":2})"},
      {to_json_text(MediaFolderGroup{"Photos / 2024", 5, {"/t/1.jpg", std::nullopt}}),
       R"({"label":"Photos / 2024","count":5,"thumbnails":["/t/1.jpg",null]})"},
      {to_json_text(LibraryProfile{1, "Main library", "main"}), R"({"id":1,"name":"Main library","slug":"main"})"},
      {to_json_text(RemoveFolderResult{true, 12}), R"({"removedFromList":true,"purgedMediaCount":12})"},
      {to_json_text(DiskUsage{10, 20}), R"({"usedBytes":10,"totalBytes":20})"},
      {to_json_text(CoOccurringPerson{2, "Bo", 4}), R"({"personId":2,"displayName":"Bo","sharedMediaCount":4})"},
      {to_json_text(ManualPersonLink{2, "Bo"}), R"({"personId":2,"displayName":"Bo"})"},
      {to_json_text(RecipeRun{1, "blurry", 100, std::nullopt, true, std::nullopt, 3}),
       R"({"id":1,"recipeId":"blurry","startedAt":100,"finishedAt":null,"ok":true,"detail":null,"affectedCount":3})"},
      {to_json_text(CleanupHubStats{1, 2, 3, 4}),
       R"({"blurryCount":1,"blurryBytes":2,"largeVideoCount":3,"largeVideoBytes":4})"},
      {to_json_text(OperationManifestSummary{"m", "2024-01-01 10:00:00", "copy", 2, 1, true, false}),
       R"({"id":"m","createdAt":"2024-01-01 10:00:00","action":"copy","fileCount":2,"movedAsideCount":1,"canUndo":true,"undone":false,"partlyUndone":false})"},
      {to_json_text(SortTemplate{"by-year", "By year", "{year}"}), R"({"id":"by-year","label":"By year","pattern":"{year}"})"},
      {to_json_text(FaceIndexResult{2, std::nullopt, 1.5}), R"({"count":2,"framePreviewPath":null,"indexedFrameSecs":1.5})"},
      {to_json_text(FaceModelsStatus{true, false}), R"({"yunet":true,"recognizer":false})"},
      {to_json_text(AiPrefetchStatus{false, true, false, true, std::nullopt}),
       R"({"running":false,"faceReady":true,"clipReady":false,"pythonReady":true,"lastError":null,"pythonMissing":false})"},
      {to_json_text(ModelDownloadProgress{"face", 10, std::nullopt, "download"}),
       R"({"label":"face","bytesDone":10,"bytesTotal":null,"phase":"download"})"},
      // A member's keys are MediaItem's: the page reads an outline and a whole group alike.
      {to_json_text(DuplicateOutline{"g1", {{4, 2048, true}, {5, std::nullopt, false}}, 4, "burst", "low"}),
       R"({"id":"g1","items":[{"id":4,"fileSize":2048,"isProtected":true},{"id":5,"fileSize":null,"isProtected":false}],"bestId":4,"reason":"burst","confidence":"low"})"},
      {to_json_text(TripCluster{"trip:00000000000000ab", "Oslo", "a", "b", {1, 2}, 59.9, 10.75, "Oslo", 2}),
       R"({"id":"trip:00000000000000ab","title":"Oslo","startAt":"a","endAt":"b","mediaIds":[1,2],"centroidLat":59.9,"centroidLon":10.75,"placeLabel":"Oslo","itemCount":2})"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every record that differs.
  // Both sides compare by content because the left one is a std::string.
  for (const auto& [json, expected] : cases) EXPECT_EQ(json, expected);
}

}  // namespace
}  // namespace sorvi
