/*
 * These tests check which media rows a filter selects. One fixture takes the SQL conditions and
 * values built from a filter, puts them into a statement of its own and binds them by number; the
 * other sends the filter through the ordinary listing query. Both add a few rows whose fields are
 * chosen to tell the conditions apart, then compare the selected ids with the expected ones. The
 * later tests cover time texts that read "now" and an id list too long to bind one parameter per
 * id.
 */
#include "core/db/media_filter_sql.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/media_queries.h"

namespace sorvi::db {
namespace {

using testing::Ids;
using testing::photo;

// The filter's conditions run on their own against a catalogue, by the ids they select
// (ascending). Two parameters of the caller's come before the filter's, so the filter
// must number its own from `first` = 3 on.
class FilterConditions : public testing::CatalogTest {
 protected:
  Ids selected(const MediaFilter& filter) {
    const FilterSql conditions = build_media_filter_sql(filter, 3);
    auto connection = db_.lock();
    // The conditions are pasted straight after a finished WHERE clause, so they have to bring
    // their own leading AND, and an empty filter must still leave a valid statement.
    Result<Statement> query = connection->prepare(
        "SELECT id FROM media_items WHERE id >= ?1 AND id <= ?2" + conditions.sql + " ORDER BY id");
    EXPECT_TRUE(query) << query.error().full_text() << "\n" << conditions.sql;
    if (!query) return {};
    // The range from 1 to 1000 takes in each row the test adds, so these two parameters hide
    // nothing and serve to occupy ?1 and ?2.
    EXPECT_TRUE(query->bind_all(std::int64_t{1}, std::int64_t{1000}));
    for (std::size_t i = 0; i < conditions.values.size(); ++i) {
      // The order of the values is the contract with the SQL text: `values[0]` belongs to ?3,
      // `values[1]` to ?4 and so on. A value out of step would be compared with another field.
      EXPECT_TRUE(query->bind_value(static_cast<int>(i) + 3, conditions.values[i]));
    }
    Ids ids;
    for (Result<bool> row = query->step(); row && *row; row = query->step()) {
      ids.push_back(*query->column_int(0));
    }
    return ids;
  }
};

TEST_F(FilterConditions, EachFieldSelectsItsRowsOrLeavesAll) {
  // 1: an indoor photo in France at the beach, protected, no faces, sharp-ish;
  MediaItem a = photo("/a.jpg");
  a.place_country = "France";
  a.place_city = "Nice";
  a.indoor_outdoor = "indoor";
  a.face_count = 0;
  a.is_protected = true;
  a.blur_score = 20;
  a.scene_tags = R"([{"label":"beach","score":0.5}])";
  a.captured_at = "2024-03-10T12:00:00+00:00";
  a.capture_kind = "camera";
  // 2: a long, large screenshot video of person 3, with a literal " all" place;
  MediaItem b = photo("/b.mp4");
  b.media_type = "video";
  b.indoor_outdoor = " all";
  b.face_count = 2;
  b.file_size = 500;
  b.duration_secs = 3.0;
  b.blur_score = 5;
  b.captured_at = "2024-06-01T12:00:00+00:00";
  b.capture_kind = "screenshot";
  // 3: a row whose type is the literal "All", in Spain, blurred, a dog barely seen;
  MediaItem c = photo("/c.jpg");
  c.media_type = "All";
  c.place_country = "Spain";
  c.blur_score = 40;
  c.scene_tags = R"([{"label":"dog","score":0.05}])";
  c.captured_at = "2025-01-01T12:00:00+00:00";
  c.capture_kind = "camera";
  // 4: a photo with nothing known.
  MediaItem d = photo("/d.jpg");
  d.capture_kind = "camera";
  const std::int64_t ia = add(a), ib = add(b), ic = add(c), id = add(d);
  // Person 3 is tied to row 2 through a detected face. Person 9, used in two of the cases, is not
  // in the catalogue.
  sql(fmt::format(R"(INSERT INTO people (id, display_name) VALUES (3, 'Ann');
      INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id)
        VALUES ({}, '[]', x'', 3);)",
                  ib));
  const Ids all{ia, ib, ic, id};

  // Makes a filter with just the fields set by the given function, so each case names what it
  // tests and the rest stays at its default.
  const auto with = [](auto set) {
    MediaFilter f;
    set(f);
    return f;
  };
  struct Case {
    const char* name;
    MediaFilter filter;
    Ids ids;
  };
  // Near misses matter as much as matches here. "all" drops the condition, but "All" and " all"
  // are plain values that rows 3 and 2 hold. Person ids {3, 3} ask for person 3 once and make
  // `person_id` = 9 irrelevant. The blur range 10 to 30 takes row 1 (20) and leaves out rows 2 (5)
  // and 3 (40). The beach score 0.5 is high enough for a smart label, the dog score 0.05 is not.
  const Case cases[] = {
      {"empty filter", {}, all},
      {"all is no condition", with([](auto& f) { f.media_type = "all"; f.indoor_outdoor = "all"; }),
       all},
      {"an empty type is none", with([](auto& f) { f.media_type = ""; }), all},
      {"All is a type", with([](auto& f) { f.media_type = "All"; }), {ic}},
      {"all with a blank is a value", with([](auto& f) { f.indoor_outdoor = " all"; }), {ib}},
      {"blank texts are no condition", with([](auto& f) {
         // Spaces, a tab, the empty text and the ideographic space U+3000 each count as blank, and
         // a blank field adds no condition instead of matching blank rows.
         f.place_country = "  ";
         f.place_city = "\t";
         f.user_tag = "";
         f.smart_label = " ";
         f.curation_label = "\u3000";
         f.capture_kind = " ";
         f.captured_after = " ";
       }),
       all},
      {"a place trimmed, in any ASCII case", with([](auto& f) { f.place_country = "  fRANCE "; }),
       {ia}},
      {"without people, unprotected",
       with([](auto& f) { f.has_people = false; f.is_protected = false; }), {ic, id}},
      {"repeated person ids win over personId",
       with([](auto& f) { f.person_ids = {3, 3}; f.person_id = 9; }), {ib}},
      {"personId alone", with([](auto& f) { f.person_id = 3; }), {ib}},
      {"an unknown person", with([](auto& f) { f.person_id = 9; }), {}},
      {"only blank exclusions", with([](auto& f) { f.exclude_capture_kinds = {"", "  "}; }), all},
      {"an exclusion trimmed",
       with([](auto& f) { f.exclude_capture_kinds = {" screenshot ", ""}; }), {ia, ic, id}},
      {"an id list with repeats", with([&](auto& f) { f.id_in = {id, id, ib}; }), {ib, id}},
      {"a smart label scored high enough", with([](auto& f) { f.smart_label = " beach "; }), {ia}},
      {"a smart label scored too low", with([](auto& f) { f.smart_label = "dog"; }), {}},
      {"a blur range", with([](auto& f) { f.min_blur = 10; f.max_blur = 30; }), {ia}},
      {"a capture day range", with([](auto& f) {
         // The first day is included: row 1 was taken at noon on 2024-03-10. The upper bound is
         // trimmed before it is read, and row 3, from 2025, lies beyond it.
         f.captured_after = "2024-03-10";
         f.captured_before = " 2024-12-31";
       }),
       {ia, ib}},
      {"large and long videos", with([](auto& f) {
         f.min_video_size_bytes = 100;
         f.min_duration_secs = 2.5;
       }),
       {ib}},
      {"conditions together",
       with([](auto& f) {
         // Row 2 meets each of the three conditions, which also need several values bound in the
         // right order after ?2.
         f.media_type = "video";
         f.person_ids = {3};
         f.exclude_capture_kinds = {"camera"};
       }),
       {ib}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The query sorts by id, so the expected lists are ascending even where a filter names its ids
    // in another order or twice.
    EXPECT_EQ(selected(c.filter), c.ids);
  }
}

// The filter run against a small catalogue, by the ids it selects.
class FilterResults : public testing::CatalogTest {
 protected:
  std::vector<std::int64_t> ids(const MediaFilter& filter) {
    // The page is far larger than the test catalogue, so paging cuts nothing off. Sorting by name
    // puts the rows in the order a, b, c, which the expected lists follow.
    Result<std::vector<MediaItem>> items = list_media_filtered(db_, 0, 100000, "name", true, filter);
    EXPECT_TRUE(items) << items.error().full_text();
    std::vector<std::int64_t> out;
    if (items) {
      for (const MediaItem& item : *items) out.push_back(item.id);
    }
    return out;
  }
};

TEST_F(FilterResults, SelectsTheMatchingRows) {
  MediaItem a = photo("/a.jpg");
  a.place_country = "France";
  a.face_count = 0;
  a.scene_tags = R"([{"label":"beach","score":0.5},{"label":"dog","score":0.05}])";
  a.captured_at = "2024-03-10T23:30:00+00:00";
  MediaItem b = photo("/b.jpg");
  b.place_country = "FRANCE";
  b.face_count = 2;
  // A string element among the labels must not fail the smart-label statement.
  b.scene_tags = R"([{"label":"dog"},"beach",{"label":"beach","score":"0.2"}])";
  // A blank capture time counts as missing, so this row's day comes from its modified time,
  // 2024-03-11.
  b.captured_at = " ";
  b.modified_at = "2024-03-11T08:00:00+00:00";
  MediaItem c = photo("/c.mp4");
  c.media_type = "video";
  // Case is ignored for places but accents are not: "Fränce" must not be found by "france".
  c.place_country = "Fränce";
  c.file_size = 500;
  const std::int64_t ia = add(a), ib = add(b), ic = add(c);
  // Ann (1) is in photo a by a detected face and in photo b by a hand link, while Bo (2) is in
  // photo b by a face. The tag value 'Trip' is a user tag on c, and on a it stands under another
  // key and source, where the user tag filter must not find it.
  sql(fmt::format(R"(INSERT INTO people (id, display_name) VALUES (1, 'Ann'), (2, 'Bo');
      INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id)
        VALUES ({0}, '[]', x'', 1), ({1}, '[]', x'', 2);
      INSERT INTO media_people (media_item_id, person_id) VALUES ({1}, 1);
      INSERT INTO tags (media_id, tag_key, tag_value, source) VALUES ({2}, 'sorvi_user', 'Trip', 'user'),
        ({0}, 'other', 'Trip', 'ai');)",
                  ia, ib, ic));

  const auto with = [](auto set) {
    MediaFilter f;
    set(f);
    return f;
  };
  using Ids = std::vector<std::int64_t>;
  EXPECT_EQ(ids({}), (Ids{ia, ib, ic}));
  EXPECT_EQ(ids(with([](auto& f) { f.place_country = " france"; })), (Ids{ia, ib}));
  // The stored face count decides here, not the face rows: photo a has a face of Ann but a count
  // of 0, so it is listed as without people.
  EXPECT_EQ(ids(with([](auto& f) { f.has_people = false; })), (Ids{ia, ic}));
  // Either tie is enough for a person to be found, the face in a or the hand link in b.
  EXPECT_EQ(ids(with([](auto& f) { f.person_id = 1; })), (Ids{ia, ib}));
  // Several person ids must all be present. Photo a has Ann but not Bo, which leaves b.
  EXPECT_EQ(ids(with([](auto& f) { f.person_ids = {2, 1}; })), (Ids{ib}));
  // In photo b the beach score is the text "0.2", and it still counts as a number high enough.
  EXPECT_EQ(ids(with([](auto& f) { f.smart_label = "beach"; })), (Ids{ia, ib}));
  // Photo a scores its dog too low at 0.05, and photo b gives its dog no score at all.
  EXPECT_EQ(ids(with([](auto& f) { f.smart_label = "dog"; })), Ids{});
  EXPECT_EQ(ids(with([](auto& f) { f.user_tag = "Trip"; })), (Ids{ic}));
  // User tags are compared with case, unlike places.
  EXPECT_EQ(ids(with([](auto& f) { f.user_tag = "trip"; })), Ids{});
  // Even a minimum of 0 limits the result to videos, so the two photos drop out.
  EXPECT_EQ(ids(with([](auto& f) { f.min_video_size_bytes = 0; })), (Ids{ic}));
  EXPECT_EQ(ids(with([](auto& f) {
              // Equal bounds select one whole day. Photo a, taken at 23:30 the evening before,
              // stays outside, and b falls inside by its modified time.
              f.captured_after = "2024-03-11";
              f.captured_before = "2024-03-11";
            })),
            (Ids{ib}));
  // A bound that cannot be read as a date selects nothing; dropping it would list the whole
  // catalogue.
  EXPECT_EQ(ids(with([](auto& f) { f.captured_after = "not a date"; })), Ids{});
  EXPECT_EQ(ids(with([](auto& f) { f.exclude_capture_kinds = {" camera"}; })), Ids{});
  EXPECT_EQ(ids(with([&](auto& f) { f.id_in = {ic, ia, ic}; })), (Ids{ia, ic}));
}

// Regression: the index on the capture day refused every row whose time text was
// "now", so such a row could not be written at all.
TEST_F(FilterResults, ATimeTextOfNowIsStoredButHasNoDay) {
  MediaItem dated = photo("/dated.jpg");
  dated.captured_at = "2024-03-10T23:30:00+00:00";
  MediaItem now = photo("/now.jpg");
  now.captured_at = " now ";
  MediaItem file_time_now = photo("/file-time-now.jpg");
  // With an empty capture time the row falls back on its modified time, so this covers "now"
  // reached by the second path, and in upper case.
  file_time_now.captured_at = "";
  file_time_now.modified_at = "NOW";
  const std::int64_t id = add(dated);
  add(now);  // add() fails the test when the write is refused
  add(file_time_now);
  MediaFilter since_1970;
  // So early a bound would let in any row whose "now" had been read as today's date, so the dated
  // photo alone shows that such rows have no day.
  since_1970.captured_after = "1970-01-01";
  EXPECT_EQ(ids(since_1970), std::vector<std::int64_t>{id});
  // A bound "now" is still read as today.
  MediaFilter until_today;
  until_today.captured_before = "now";
  EXPECT_EQ(ids(until_today), std::vector<std::int64_t>{id});
}

TEST_F(FilterResults, IdListsLongerThanOneStatementsParametersStillWork) {
  const std::int64_t kept = add(photo("/kept.jpg"));
  add(photo("/other.jpg"));
  MediaFilter filter;
  // The loop adds 40,000 ids that no row has, and the kept one brings the list to 40,001, beyond
  // the 32,766 parameters SQLite allows in a statement by default. The real id goes last, so a
  // list cut short would lose it.
  for (std::int64_t id = 100000; id < 140000; ++id) filter.id_in.push_back(id);
  filter.id_in.push_back(kept);
  // A second condition is set beside the long list to show that the two still work together in one
  // statement.
  filter.person_ids = {1};
  sql("INSERT INTO people (id, display_name) VALUES (1, 'Ann')");
  sql(fmt::format("INSERT INTO media_people (media_item_id, person_id) VALUES ({}, 1)", kept));
  EXPECT_EQ(ids(filter), std::vector<std::int64_t>{kept});
}

}  // namespace
}  // namespace sorvi::db
