#include "core/db/media_filter_sql.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/capture_day.h"
#include "core/db/media_queries.h"

namespace sorvi::db {
namespace {

using testing::photo;
using Values = std::vector<SqlValue>;

SqlValue text(const char* value) { return std::string(value); }
SqlValue integer(std::int64_t value) { return value; }

TEST(MediaFilterSql, WorkedExample) {
  MediaFilter filter;
  filter.media_type = "video";
  filter.person_ids = {7, 5, 7};
  filter.exclude_capture_kinds = {" screenshot ", ""};
  const FilterSql sql = build_media_filter_sql(filter, 3);
  EXPECT_EQ(sql.sql,
            " AND media_type = ?3 AND id IN (SELECT media_item_id FROM face_instances WHERE "
            "person_id = ?4 UNION SELECT media_item_id FROM media_people WHERE person_id = ?5) AND "
            "id IN (SELECT media_item_id FROM face_instances WHERE person_id = ?6 UNION SELECT "
            "media_item_id FROM media_people WHERE person_id = ?7) AND capture_kind NOT IN (?8)");
  EXPECT_EQ(sql.values, (Values{text("video"), integer(5), integer(5), integer(7), integer(7),
                                text("screenshot")}));
}

TEST(MediaFilterSql, EachFieldAddsItsConditionOrNothing) {
  struct Case {
    const char* name;
    MediaFilter filter;
    std::string sql;
    Values values;
  };
  const auto with = [](auto set) {
    MediaFilter f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {"empty filter", {}, "", {}},
      {"all", with([](auto& f) { f.media_type = "all"; f.indoor_outdoor = "all"; }), "", {}},
      {"empty type", with([](auto& f) { f.media_type = ""; }), "", {}},
      {"All is a type", with([](auto& f) { f.media_type = "All"; }), " AND media_type = ?1",
       {text("All")}},
      {"all with a blank is a type", with([](auto& f) { f.indoor_outdoor = " all"; }),
       " AND indoor_outdoor = ?1", {text(" all")}},
      {"blank texts", with([](auto& f) {
         f.place_country = "  ";
         f.place_city = "\t";
         f.user_tag = "";
         f.smart_label = " ";
         f.curation_label = "\u3000";
         f.capture_kind = " ";
         f.captured_after = " ";
       }),
       "", {}},
      {"place trimmed, any ASCII case", with([](auto& f) { f.place_country = "  France "; }),
       " AND place_country = ?1 COLLATE NOCASE", {text("France")}},
      {"people both ways", with([](auto& f) { f.has_people = false; f.is_protected = false; }),
       " AND (face_count IS NULL OR face_count = 0) AND (COALESCE(is_protected, 0) = 0)", {}},
      {"repeated person ids win over personId",
       with([](auto& f) { f.person_ids = {3, 3}; f.person_id = 9; }),
       " AND id IN (SELECT media_item_id FROM face_instances WHERE person_id = ?1 UNION SELECT "
       "media_item_id FROM media_people WHERE person_id = ?2)",
       {integer(3), integer(3)}},
      {"personId alone", with([](auto& f) { f.person_id = 9; }),
       " AND id IN (SELECT media_item_id FROM face_instances WHERE person_id = ?1 UNION SELECT "
       "media_item_id FROM media_people WHERE person_id = ?2)",
       {integer(9), integer(9)}},
      {"only blank exclusions", with([](auto& f) { f.exclude_capture_kinds = {"", "  "}; }), "", {}},
      {"id list keeps repeats", with([](auto& f) { f.id_in = {4, 4, 2}; }),
       " AND id IN (?1, ?2, ?3)", {integer(4), integer(4), integer(2)}},
      {"smart label", with([](auto& f) { f.smart_label = " beach "; }),
       " AND (scene_tags IS NOT NULL AND (instr(scene_tags, '\\') > 0 OR instr(scene_tags, ?1) > 0) "
       "AND EXISTS (SELECT 1 FROM json_each(scene_tags) AS j WHERE j.type = 'object' AND "
       "json_extract(j.value, '$.label') = ?1 AND "
       "CAST(COALESCE(json_extract(j.value, '$.score'), '0') AS REAL) >= ?2))",
       {text("beach"), SqlValue(0.12)}},
      {"ranges in table order", with([](auto& f) {
         f.min_duration_secs = 2.5;
         f.min_video_size_bytes = 100;
         f.max_blur = 30;
         f.min_blur = 10;
         f.captured_before = " 2024-12-31";
         f.captured_after = "2024-01-01";
       }),
       fmt::format(" AND (blur_score IS NOT NULL AND blur_score >= ?1) AND (blur_score IS NOT "
                   "NULL AND blur_score <= ?2) AND {0} >= date(?3) AND {0} <= date(?4) AND "
                   "(media_type = 'video' AND file_size IS NOT NULL AND file_size >= ?5) AND "
                   "(duration_secs IS NOT NULL AND duration_secs >= ?6)",
                   kCaptureDaySql),
       {SqlValue(10.0), SqlValue(30.0), text("2024-01-01"), text("2024-12-31"), integer(100),
        SqlValue(2.5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FilterSql sql = build_media_filter_sql(c.filter, 1);
    EXPECT_EQ(sql.sql, c.sql);
    EXPECT_EQ(sql.values, c.values);
  }
}

// The filter run against a small catalogue, by the ids it selects.
class FilterResults : public testing::CatalogTest {
 protected:
  std::vector<std::int64_t> ids(const MediaFilter& filter) {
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
  b.captured_at = " ";
  b.modified_at = "2024-03-11T08:00:00+00:00";
  MediaItem c = photo("/c.mp4");
  c.media_type = "video";
  c.place_country = "Fränce";
  c.file_size = 500;
  const std::int64_t ia = add(a), ib = add(b), ic = add(c);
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
  EXPECT_EQ(ids(with([](auto& f) { f.has_people = false; })), (Ids{ia, ic}));
  EXPECT_EQ(ids(with([](auto& f) { f.person_id = 1; })), (Ids{ia, ib}));
  EXPECT_EQ(ids(with([](auto& f) { f.person_ids = {2, 1}; })), (Ids{ib}));
  EXPECT_EQ(ids(with([](auto& f) { f.smart_label = "beach"; })), (Ids{ia, ib}));
  EXPECT_EQ(ids(with([](auto& f) { f.smart_label = "dog"; })), Ids{});
  EXPECT_EQ(ids(with([](auto& f) { f.user_tag = "Trip"; })), (Ids{ic}));
  EXPECT_EQ(ids(with([](auto& f) { f.user_tag = "trip"; })), Ids{});
  EXPECT_EQ(ids(with([](auto& f) { f.min_video_size_bytes = 0; })), (Ids{ic}));
  EXPECT_EQ(ids(with([](auto& f) {
              f.captured_after = "2024-03-11";
              f.captured_before = "2024-03-11";
            })),
            (Ids{ib}));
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
  file_time_now.captured_at = "";
  file_time_now.modified_at = "NOW";
  const std::int64_t id = add(dated);
  add(now);  // add() fails the test when the write is refused
  add(file_time_now);
  MediaFilter since_1970;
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
  for (std::int64_t id = 100000; id < 140000; ++id) filter.id_in.push_back(id);
  filter.id_in.push_back(kept);
  filter.person_ids = {1};
  sql("INSERT INTO people (id, display_name) VALUES (1, 'Ann')");
  sql(fmt::format("INSERT INTO media_people (media_item_id, person_id) VALUES ({}, 1)", kept));
  EXPECT_EQ(ids(filter), std::vector<std::int64_t>{kept});
}

}  // namespace
}  // namespace sorvi::db
