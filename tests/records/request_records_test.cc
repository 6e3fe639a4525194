/*
 * Checks how JSON requests become typed records, and how a few values are written back as text. A
 * record can come as an object with named fields or as an array with the fields in order, and the
 * two forms differ in what may be left out. Refusals are compared by their exact text, mostly
 * through `error_of`, so a change of wording or of the order of checks fails here.
 */
#include "records/request_records.h"

#include <gtest/gtest.h>

namespace sorvi {
namespace {

// Gives "ok" when the record is read, so input that is wrongly accepted shows up as a mismatch
// with the expected message.
template <class R>
std::string error_of(std::string_view json) {
  Result<R> read = read_json<R>(Json::parse(json));
  return read ? "ok" : read.error().plain_text();
}

TEST(MediaQuery, ReadsObjectsAndArrays) {
  Result<MediaQuery> q = read_json<MediaQuery>(
      Json::parse(R"({"offset":0,"limit":50,"sortBy":"captured_at","ascending":false})"));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->limit, 50);
  EXPECT_EQ(q->sort_by, "captured_at");
  // A filter that is left out reads as a default one, in contrast to an explicit null, which is
  // refused below.
  EXPECT_EQ(q->filter, MediaFilter{});

  Result<MediaQuery> a = read_json<MediaQuery>(Json::parse(R"([0,50,"captured_at",true])"));
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->ascending);
  // Reading checks types but not meaning: a negative offset and an empty sort name pass through as
  // sent.
  EXPECT_EQ(read_json<MediaQuery>(Json::parse(R"({"offset":-5,"limit":1,"sortBy":"","ascending":true})"))->offset, -5);
}

TEST(MediaQuery, RefusesWithExactMessages) {
  // With two bad values, the reported one is that whose key comes first in the alphabet: `limit`
  // before `offset`, and `filter` before `limit`. With two missing fields it is `sortBy`, which
  // stands before `ascending` in the record. A key in the wrong case does not count as the field.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"offset":0,"limit":50,"sortBy":"x","ascending":false,"filter":null})",
       "invalid type: null, expected struct MediaFilter"},
      {R"({"offset":0,"limit":50,"SortBy":"x","ascending":false})", "missing field `sortBy`"},
      {R"({"offset":0,"limit":50})", "missing field `sortBy`"},
      {R"({"offset":"a","limit":"b","sortBy":"x","ascending":true})",
       R"(invalid type: string "b", expected i64)"},
      {R"({"offset":0,"limit":"b","sortBy":"x","ascending":true,"filter":{"minBlur":"z"}})",
       R"(invalid type: string "z", expected f64)"},
      {R"({"offset":1.5,"limit":1,"sortBy":"x","ascending":true})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"offset":18446744073709551615,"limit":1,"sortBy":"x","ascending":true})",
       "invalid value: integer `18446744073709551615`, expected i64"},
      {R"([0,50,"captured_at"])", "invalid length 3, expected struct MediaQuery with 5 elements"},
      {R"([0,50,"captured_at",true,{},1])", "invalid length 6, expected fewer elements in array"},
      {R"("q")", R"(invalid type: string "q", expected struct MediaQuery)"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(error_of<MediaQuery>(json), message) << json;
}

// In a too short array, the length in the message is the position, from 0, of the first missing
// element that has no default. It need not be the number of elements sent.
TEST(MediaFilter, ArrayFormMayDropOnlyTheLaterFields) {
  auto array_of = [](int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(nullptr);
    for (int list : {7, 18, 20}) {  // personIds, idIn, excludeCaptureKinds are lists
      // Lists refuse null, so they get an empty array. Only positions inside the array are set,
      // which keeps its length at n.
      if (list < n) a[list] = Json::array();
    }
    return a;
  };
  // Positions 18 to 20 may be dropped. With n = 18 the `idIn` list at 18 is absent and reads as
  // empty.
  for (int n : {18, 19, 20, 21}) {
    Result<MediaFilter> f = read_json<MediaFilter>(array_of(n));
    ASSERT_TRUE(f) << n << ": " << f.error().plain_text();
    EXPECT_TRUE(f->id_in.empty());
    EXPECT_EQ(f->capture_kind, std::nullopt);
  }
  // Seven elements fill positions 0 to 6. Position 7, `personIds`, may be missing but 8 may not,
  // so the message says 8.
  Json seven = Json::array();
  for (int i = 0; i < 7; ++i) seven.push_back(nullptr);
  EXPECT_EQ(read_json<MediaFilter>(seven).error().plain_text(),
            "invalid length 8, expected struct MediaFilter with 21 elements");
  // Positions 14 to 16 have defaults and 17 has none, so all four lengths give the same number.
  for (int n : {14, 15, 16, 17}) {
    EXPECT_EQ(read_json<MediaFilter>(array_of(n)).error().plain_text(),
              "invalid length 17, expected struct MediaFilter with 21 elements")
        << n;
  }
  // For a too long array the number is the real length.
  EXPECT_EQ(read_json<MediaFilter>(array_of(22)).error().plain_text(),
            "invalid length 22, expected fewer elements in array");
}

TEST(MediaFilter, FieldValues) {
  Result<MediaFilter> f = read_json<MediaFilter>(
      Json::parse(R"({"minBlur":3,"personIds":[3,1,3],"placeCity":"  Oslo ","excludeCaptureKinds":["a"," "]})"));
  ASSERT_TRUE(f);
  // A whole number is accepted where a floating point one is expected, though the reverse is
  // refused, even inside a list.
  EXPECT_EQ(f->min_blur, 3.0);
  // Order and duplicates are kept; reading neither sorts nor merges the ids.
  EXPECT_EQ(f->person_ids, (std::vector<std::int64_t>{3, 1, 3}));
  EXPECT_EQ(f->place_city, "  Oslo ");  // kept as sent
  EXPECT_EQ(f->exclude_capture_kinds, (std::vector<std::string>{"a", " "}));
  const std::pair<const char*, const char*> cases[] = {
      {R"({"hasPeople":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"personIds":null})", "invalid type: null, expected a sequence"},
      {R"({"idIn":[1,2.5]})", "invalid type: floating point `2.5`, expected i64"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(error_of<MediaFilter>(json), message);
}

TEST(RequestRecords, CalendarAndPlanRecords) {
  // Either empty form will do, as the fields of this record can be left out.
  for (const char* empty : {"{}", "[]"}) {
    Result<CalendarBoundsQuery> b = read_json<CalendarBoundsQuery>(Json::parse(empty));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->use_mtime_fallback);
  }
  Result<CalendarRangeQuery> r =
      read_json<CalendarRangeQuery>(Json::parse(R"(["2024-01-01","2024-02-01"])"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->end_exclusive, "2024-02-01");
  EXPECT_EQ(error_of<CalendarDateQuery>(R"(["2024-01-01","name",true,0])"),
            "invalid length 4, expected struct CalendarDateQuery with 7 elements");
  EXPECT_EQ(error_of<BuildPlanRequest>(R"(["{year}","/out",0])"),
            "invalid length 3, expected struct BuildPlanRequest with 7 elements");

  // The entries mix both forms in one list, since each is read on its own. `collision` may be
  // absent from the object.
  Result<ApplyPlanRequest> apply = read_json<ApplyPlanRequest>(
      Json::parse(R"({"entries":[{"fromPath":"/a","toPath":"/b","action":"copy"},["/c","/d","move"]],"dryRun":true})"));
  ASSERT_TRUE(apply);
  EXPECT_EQ(apply->collision, std::nullopt);
  EXPECT_EQ(apply->entries[1], (SortPlanEntry{"/c", "/d", "move"}));
  // The array form has no such freedom: `collision`, at position 2, must be present.
  EXPECT_EQ(error_of<ApplyPlanRequest>(R"([[],true])"),
            "invalid length 2, expected struct ApplyPlanRequest with 3 elements");
  // An error inside an entry comes out unchanged, without the entry's position in the list.
  EXPECT_EQ(error_of<ApplyPlanRequest>(R"({"entries":[{"fromPath":"/a","toPath":"/b"}],"dryRun":true})"),
            "missing field `action`");
  EXPECT_EQ(error_of<ApplyPlanRequest>(R"({"entries":[["/a","/b"]],"dryRun":true})"),
            "invalid length 2, expected struct SortPlanEntry with 3 elements");
}

TEST(RequestRecords, GridRecords) {
  Result<MediaMonthPageQuery> page = read_json<MediaMonthPageQuery>(Json::parse(
      R"({"month":"2024-05","sortBy":"name","ascending":true,"offset":100,"limit":50,)"
      R"("scope":{"folder":"Photos / 2024","day":null,"filter":{"mediaType":"video"}}})"));
  ASSERT_TRUE(page) << page.error().full_text();
  EXPECT_EQ(page->scope.folder, "Photos / 2024");
  // A null day and an absent day read the same.
  EXPECT_EQ(page->scope.day, std::nullopt);
  EXPECT_EQ(page->scope.filter.media_type, "video");
  EXPECT_FALSE(page->scope.use_mtime_fallback);
  // A page without a scope lists the whole library.
  Result<MediaMonthPageQuery> plain = read_json<MediaMonthPageQuery>(
      Json::parse(R"(["2024-05","name",true,0,10])"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->scope.folder, std::nullopt);
  // `month` is required, while the scope, last in the array form above, is not.
  EXPECT_EQ(error_of<MediaMonthPageQuery>(R"({"sortBy":"name","ascending":true,"offset":0,"limit":10})"),
            "missing field `month`");
  EXPECT_EQ(error_of<MediaScope>(R"({"day":5})"), "invalid type: integer `5`, expected a string");
  Result<MediaScope> empty = read_json<MediaScope>(Json::parse("{}"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->day, std::nullopt);
  EXPECT_EQ(error_of<MediaFoldersQuery>(R"({"ascending":true})"), "missing field `sortBy`");
}

TEST(RequestRecords, MemoryBucketPayloads) {
  Result<MemoryBucketSetCoverPayload> only_id =
      read_json<MemoryBucketSetCoverPayload>(Json::parse(R"({"bucketId":"2024-05"})"));
  ASSERT_TRUE(only_id);
  EXPECT_EQ(only_id->cover_media_id, std::nullopt);
  // The object form may leave out the cover, but the array form must hold its place, if only with
  // null.
  EXPECT_EQ(error_of<MemoryBucketSetCoverPayload>(R"(["2024-05"])"),
            "invalid length 1, expected struct MemoryBucketSetCoverPayload with 2 elements");
  EXPECT_EQ(read_json<MemoryBucketSetCoverPayload>(Json::parse(R"(["2024-05",null])"))->cover_media_id,
            std::nullopt);
  EXPECT_EQ(error_of<MemoryBucketIdsPayload>("[]"),
            "invalid length 0, expected struct MemoryBucketIdsPayload with 1 element");
  // An empty list of ids is valid; only the list itself is required.
  EXPECT_TRUE(read_json<MemoryBucketIdsPayload>(Json::parse(R"({"bucketIds":[]})"))->bucket_ids.empty());
  EXPECT_EQ(error_of<MemoryBucketIdsPayload>(R"({"bucketIds":[null]})"),
            "invalid type: null, expected a string");
}

// A mode comes either as its name or as an object with the name as its single key and null as the
// value.
TEST(EnrichmentMode, ReadsTextOrSingleKeyObject) {
  EXPECT_EQ(read_json<EnrichmentMode>(Json::parse(R"("scenes")")), EnrichmentMode::kScenes);
  EXPECT_EQ(read_json<EnrichmentMode>(Json::parse(R"({"people":null})")), EnrichmentMode::kPeople);
  // Names are case sensitive. The number of keys is checked before their names, so two unknown
  // keys are reported as a wrong count.
  const std::pair<const char*, const char*> cases[] = {
      {R"("Full")", "unknown variant `Full`, expected one of `full`, `places`, `people`, `scenes`"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"a":null,"b":null})", "invalid value: map, expected map with a single key"},
      {R"({"people":1})", "invalid type: integer `1`, expected unit"},
      {R"({"nope":null})", "unknown variant `nope`, expected one of `full`, `places`, `people`, `scenes`"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(error_of<EnrichmentMode>(json), message);
  // Writing uses the plain text form, whichever form was read.
  EXPECT_EQ(to_json_text(EnrichmentMode::kPlaces), R"("places")");
}

TEST(AppliedOp, ManifestTextRoundTrips) {
  const std::vector<AppliedOp> ops = {{"/a/x.jpg", "/b/x.jpg", "move"}, {"/c", "/d", "archive"}};
  const std::string text = to_json_text(ops);
  // The text is compared whole, so the names and order of the keys are fixed as well.
  EXPECT_EQ(text,
            R"([{"fromPath":"/a/x.jpg","toPath":"/b/x.jpg","action":"move"},{"fromPath":"/c","toPath":"/d","action":"archive"}])");
  EXPECT_EQ(read_json_text<std::vector<AppliedOp>>(text), ops);
  // Both `toPath` and `action` are missing; the earlier field is the one reported.
  EXPECT_EQ(read_json_text<std::vector<AppliedOp>>(R"([{"fromPath":"/a"}])").error().plain_text(),
            "missing field `toPath`");
}

}  // namespace
}  // namespace sorvi
