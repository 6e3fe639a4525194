/*
 * Checks what is read from the media table, and deletion by path, on a catalogue each test fills
 * itself. Records go in through the fixture and the tests mostly compare lists of ids, which count
 * up from 1 in the order of adding. Page contents are held against expected lists or a reference
 * statement written out in the test. Whether a page is read efficiently is judged from the text of
 * SQLite's query plan instead of a clock, which takes thousands of rows and current statistics, as
 * the planner chooses its index by them.
 */
#include "core/db/media_queries.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/face_previews.h"
#include "core/db/media_columns.h"
#include "core/db/media_filter_sql.h"
#include "core/db/query_text.h"

namespace sorvi::db {
namespace {

using testing::Ids;
using testing::ids_of;
using testing::photo;

class MediaQueries : public testing::CatalogTest {};

TEST_F(MediaQueries, SortedPagesPutNullsLastAndBreakTiesById) {
  // ids 1..5: sizes 20, none, 10, 20, none; capture times newest on 4; blur scores 2.5,
  // 0.5, none, 1, 0.5.
  const std::optional<std::int64_t> sizes[] = {20, {}, 10, 20, {}};
  const std::optional<std::string> times[] = {"2024-01-02", {}, "2024-01-01", "2024-03-01", {}};
  const std::optional<double> blurs[] = {2.5, 0.5, {}, 1, 0.5};
  for (int i = 0; i < 5; ++i) {
    MediaItem item = photo(fmt::format("/m{}.jpg", i + 1));
    item.file_size = sizes[i];
    item.captured_at = times[i];
    item.blur_score = blurs[i];
    // Every row gets a transcript so that the end of the test can show that a page leaves it out.
    item.transcript = "spoken words";
    // With the same score on all five rows only the id decides, and it counts upwards in both
    // directions.
    item.highlight_score = 0.5;
    add(item);
  }
  struct Case {
    const char* key;
    bool ascending;
    Ids ids;
  };
  // By size descending, rows 1 and 4 tie at 20 and go by id, row 3 has 10, and 2 and 5 have none:
  // 1 4 3 2 5. Ascending turns only the values round, giving 3 1 4 2 5, with the missing ones
  // still last and the tie still by id.
  const Case cases[] = {
      {"size", false, {1, 4, 3, 2, 5}},
      {"size", true, {3, 1, 4, 2, 5}},
      {"captured_at", false, {4, 1, 3, 2, 5}},
      {"Name", false, {4, 1, 3, 2, 5}},  // unknown keys sort by capture time
      {"", true, {3, 1, 4, 2, 5}},
      {"highlights", true, {1, 2, 3, 4, 5}},
      {"highlight_score", false, {1, 2, 3, 4, 5}},
      {"name", false, {5, 4, 3, 2, 1}},
      {"blur", true, {2, 5, 4, 1, 3}},  // the softest first, as the review of soft photos
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.key, c.ascending));
    // SQLite takes a negative limit as no limit, so -1 lists every row here.
    EXPECT_EQ(ids_of(list_media_items(db_, 0, -1, c.key, c.ascending)), c.ids);
    EXPECT_EQ(ids_of(list_media_filtered(db_, 0, 100, c.key, c.ascending, {})), c.ids);
  }
  // list_media_items passes limit and offset as they are; the filtered page clamps them.
  EXPECT_EQ(ids_of(list_media_items(db_, 1, 2, "size", true)), (Ids{1, 4}));
  // The ascending order is 3 1 4 2 5. Offset -5 becomes 0 and limit 0 becomes 1, which leaves the
  // single id 3.
  EXPECT_EQ(ids_of(list_media_filtered(db_, -5, 0, "size", true, {})), (Ids{3}));
  // An offset past the last row gives an empty page, not an error.
  EXPECT_EQ(ids_of(list_media_filtered(db_, 10, 5, "size", true, {})), Ids{});
  Result<std::vector<MediaItem>> page = list_media_filtered(db_, 0, 1, "", true, {});
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->front().transcript);
}

// Pages are chosen by id first and their rows read afterwards; they must be the pages
// the straightforward single statement gives, for every order, filter and offset.
TEST_F(MediaQueries, FilteredPagesAreThoseOfTheSingleStatement) {
  // Ties, missing values and a blank capture time in every column an order uses.
  for (int i = 0; i < 60; ++i) {
    // 7 and 60 share no factor, so the 60 names are all different, as the unique path needs, and
    // their order differs from that of the ids: i = 1 gives 07, i = 9 gives 03.
    MediaItem item = photo(fmt::format("/p/{:02}.jpg", (i * 7) % 60));
    if (i % 5 != 0) item.captured_at = fmt::format("20{:02}-0{}-01T10:00:00", 15 + i % 4, 1 + i % 3);
    // Comes after the line above so that it wins over both a date and a missing one: rows 0 and 55
    // would have no capture time and get a blank one instead.
    if (i % 11 == 0) item.captured_at = " ";
    item.modified_at = fmt::format("2016-0{}-02T00:00:00", 1 + i % 5);
    // Multiples of 4 that are not multiples of 3 get size 0, which must sort as a value and not
    // together with the rows that have no size.
    if (i % 3 != 0) item.file_size = 100 * (i % 4);
    if (i % 4 != 0) item.camera_model = i % 2 ? "X100V" : "GR III";
    if (i % 6 != 0) item.highlight_score = (i % 3) * 0.5;
    // Rows 2, 6, 10 and so on are "France" and multiples of 4 are "FRANCE"; the filter below asks
    // for "france" and has to find both.
    if (i % 2 == 0) item.place_country = i % 4 ? "France" : "FRANCE";
    if (i % 7 == 0) item.media_type = "video";
    if (i % 9 == 0) item.capture_kind = "screenshot";
    add(item);
  }
  MediaFilter none;
  MediaFilter year;
  year.captured_after = "2016-01-01";
  year.captured_before = "2016-12-31";
  MediaFilter country;
  country.place_country = "france";
  country.exclude_capture_kinds = {"screenshot"};
  MediaFilter photos;
  photos.media_type = "photo";
  const std::pair<const char*, MediaFilter> filters[] = {
      {"none", none}, {"year", year}, {"country", country}, {"photos", photos}};
  for (const auto& [name, filter] : filters) {
    for (const char* key : {"captured_at", "name", "size", "camera", "highlights"}) {
      for (const bool ascending : {false, true}) {
        // These are offset and limit: a first page, a page from the middle, and one larger than
        // the 60 rows, which must hold every match.
        for (const auto& [offset, limit] : {std::pair(0, 7), std::pair(5, 13), std::pair(0, 100)}) {
          SCOPED_TRACE(fmt::format("{} {} {} {}+{}", name, key, ascending, offset, limit));
          // The filter's placeholders are numbered from 1, so with k values the limit is bound as
          // ?k+1 and the offset as ?k+2. The values must be appended in that same order.
          const FilterSql conditions = build_media_filter_sql(filter, 1);
          const std::size_t k = conditions.values.size();
          const std::string column(media_sort_column(key));
          // "IS NULL" is 0 for a present value and 1 for a missing one; sorting by it first keeps
          // missing values last in both directions. The id at the end makes the order complete,
          // without which two correct pages could differ among ties.
          std::string single = fmt::format(
              "SELECT id FROM media_items WHERE 1=1{} ORDER BY ({} IS NULL), {} {}, id ASC "
              "LIMIT ?{} OFFSET ?{}",
              conditions.sql, column, column, ascending ? "ASC" : "DESC", k + 1, k + 2);
          BuiltQuery reference{single, conditions.values};
          reference.values.emplace_back(std::int64_t{limit});
          reference.values.emplace_back(std::int64_t{offset});
          Ids expected;
          {
            // The inner block ends the hold on the connection before list_media_filtered is called
            // with the same db_.
            auto connection = db_.lock();
            Result<Statement> statement = prepare_query(*connection, reference);
            ASSERT_TRUE(statement) << statement.error().full_text();
            while (*statement->step()) expected.push_back(*statement->column_int(0));
          }
          EXPECT_EQ(ids_of(list_media_filtered(db_, offset, limit, key, ascending, filter)),
                    expected);
        }
      }
    }
  }
}

// A page of one year or one country out of a large library was sorted with every column
// of every matching row, a fifth of a second at a million items: the year must be ranked
// from its index alone, and the country read in order from its own.
TEST_F(MediaQueries, YearAndCountryPagesAreReadFromTheirIndexes) {
  // One transaction around the inserts spares a commit for each of the 4000 rows.
  sql("BEGIN");
  for (int i = 0; i < 4000; ++i) {
    // Years run from 2005 to 2024 with 200 rows each, so 2019 is a twentieth of the table. France
    // falls on every sixth row, 667 in all. An index pays off only when a filter picks out a small
    // share like these.
    sql(fmt::format(
        "INSERT INTO media_items (file_path, file_name, media_type, captured_at, modified_at, "
        "place_country, capture_kind) VALUES ('/p/{0}.jpg', '{0}.jpg', '{1}', '{2}', '{2}', {3}, "
        "'{4}')",
        i, i % 10 ? "photo" : "video", fmt::format("{}-06-01T12:00:{:02}", 2005 + i % 20, i % 60),
        i % 3 ? "NULL" : (i % 2 ? "'France'" : "'Peru'"), i % 13 ? "camera" : "screenshot"));
  }
  sql("COMMIT");
  // Gathers the statistics that tell the planner how few rows a year or a country has.
  sql("ANALYZE");
  const auto page_plan = [&](const MediaFilter& filter) {
    return plan(media_filtered_query(0, 1200, "captured_at", false, filter));
  };
  MediaFilter year;
  year.captured_after = "2019-01-01";
  year.captured_before = "2019-12-31";
  year.media_type = "photo";
  year.exclude_capture_kinds = {"screenshot", "document", "reference"};
  // "COVERING" is the point of the check: the filter and the order are then answered from the
  // index alone, and table rows are read only for the page that was chosen.
  EXPECT_NE(page_plan(year).find("USING COVERING INDEX idx_media_capture_day"), std::string::npos)
      << page_plan(year);
  MediaFilter country;
  country.place_country = "france";
  const std::string steps = page_plan(country);
  EXPECT_NE(steps.find("USING COVERING INDEX idx_media_place_country_nocase"), std::string::npos)
      << steps;
  // The only sort is that of the page's own rows.
  EXPECT_EQ(steps.find("TEMP B-TREE"), steps.rfind("TEMP B-TREE")) << steps;
  // The whole library's newest page is read in order from its own index, and again only
  // the page's rows are sorted.
  const std::string newest = page_plan(MediaFilter{});
  EXPECT_NE(newest.find("SCAN media_items USING COVERING INDEX idx_media_newest"),
            std::string::npos)
      << newest;
  // find and rfind agree when the plan has one sorting step or none, so the check fails as soon as
  // a second one appears.
  EXPECT_EQ(newest.find("TEMP B-TREE"), newest.rfind("TEMP B-TREE")) << newest;
}

// A first scan filled the catalogue on a connection of its own; the application's
// connection kept planning without statistics, a year's page taking most of a second,
// until a restart.
TEST_F(MediaQueries, StatisticsRenewedOnAnotherConnectionSteerThisOne) {
  sql("BEGIN");
  for (int i = 0; i < 4000; ++i) {
    sql(fmt::format(
        "INSERT INTO media_items (file_path, file_name, media_type, captured_at, modified_at) "
        "VALUES ('/p/{0}.jpg', '{0}.jpg', '{1}', '{2}', '{2}')",
        i, i % 10 ? "photo" : "video", fmt::format("{}-06-01T12:00:{:02}", 2005 + i % 20, i % 60)));
  }
  sql("COMMIT");
  MediaFilter year;
  year.captured_after = "2019-01-01";
  year.captured_before = "2019-12-31";
  year.media_type = "photo";
  // Hides the fixture's plan on purpose within this test, since the same query must be explained
  // on either of two connections.
  const auto plan = [&](CatalogDb& db) {
    BuiltQuery query = media_filtered_query(0, 1200, "captured_at", false, year);
    query.sql = "EXPLAIN QUERY PLAN " + query.sql;
    auto connection = db.lock();
    Result<Statement> statement = prepare_query(*connection, query);
    // Column 3 of EXPLAIN QUERY PLAN is the readable description of a step; the ones before it are
    // numbers.
    std::string steps;
    while (statement && *statement->step()) steps += *statement->column_text(3) + "\n";
    return steps;
  };
  // Makes sure the index is not chosen without statistics; otherwise the checks below would pass
  // whether or not they had been renewed.
  ASSERT_EQ(plan(db_).find("idx_media_capture_day"), std::string::npos) << plan(db_);

  CatalogDb scan = open();  // the job's own connection
  refresh_statistics(scan);
  EXPECT_NE(plan(scan).find("USING COVERING INDEX idx_media_capture_day"), std::string::npos);
  // Nothing was called on db_ since the first plan and it was not reopened, so it must take up the
  // statistics written through the other connection by itself.
  EXPECT_NE(plan(db_).find("USING COVERING INDEX idx_media_capture_day"), std::string::npos)
      << plan(db_);
}

TEST_F(MediaQueries, SearchMatchesNamesTagsAndTranscriptsWithLikeRules) {
  MediaItem beach = photo("/p/Beach_Day.JPG");
  const std::int64_t a = add(beach);
  MediaItem spoken = photo("/p/v.mp4");
  spoken.transcript = "we went sailing";
  const std::int64_t b = add(spoken);
  MediaItem labelled = photo("/p/x.jpg");
  labelled.scene_tags = R"([{"label":"dog","score":0.9}])";
  const std::int64_t c = add(labelled);
  const std::int64_t d = add(photo("/p/100%.jpg"));
  const std::int64_t e = add(photo("/p/plain.jpg"));
  // Both tags belong to the same photo and differ in key and source. "holi" finds it through the
  // user's tag, while "secret" must find nothing.
  sql(fmt::format("INSERT INTO tags (media_id, tag_key, tag_value, source) VALUES "
                  "({}, 'sorvi_user', 'Holiday', 'user'), ({}, 'ai', 'secret', 'ai')",
                  e, e));
  // Sorted by id because these checks are about which rows match, not about the order in which the
  // search returns them.
  const auto found = [&](std::string_view text) {
    Ids ids = ids_of(search_media_text(db_, text));
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(found("beach"), Ids{a});
  EXPECT_EQ(found("SAILING"), Ids{b});
  EXPECT_EQ(found("dog"), Ids{c});
  EXPECT_EQ(found("holi"), Ids{e});
  EXPECT_EQ(found("secret"), Ids{});
  EXPECT_EQ(found("1_0"), Ids{d});  // "_" is a wildcard
  EXPECT_EQ(found("").size(), 5u);
  // The transcript is what matched here, yet the returned item does not carry it.
  Result<std::vector<MediaItem>> with_transcript = search_media_text(db_, "sailing");
  EXPECT_FALSE(with_transcript->front().transcript);
}

TEST_F(MediaQueries, MapHoldsItemsWithAPositionOrAPlaceName) {
  MediaItem both = photo("/both.jpg");
  both.gps_lat = 1;
  both.gps_lon = 2;
  both.captured_at = "2024-01-01";
  // A latitude without a longitude is no position, and the blank city further down is no place
  // name; neither row may appear on the map.
  MediaItem lat_only = photo("/lat.jpg");
  lat_only.gps_lat = 1;
  MediaItem blank_city = photo("/blank.jpg");
  blank_city.place_city = "  ";
  MediaItem country = photo("/country.jpg");
  country.place_country = "Peru";
  country.captured_at = "2024-06-01";
  MediaItem undated_city = photo("/city.jpg");
  undated_city.place_city = "Lima";
  const std::int64_t b = add(both);
  add(lat_only);
  add(blank_city);
  const std::int64_t c = add(country), u = add(undated_city);
  // Newest first: the country from June, the position from January, then the city without a date.
  EXPECT_EQ(ids_of(get_media_for_map(db_)), (Ids{c, b, u}));
}

TEST_F(MediaQueries, PagingByIdAndCounting) {
  for (int i = 0; i < 4; ++i) add(photo(fmt::format("/{}.jpg", i)));
  MediaItem video = photo("/v.mp4");
  video.media_type = "video";
  add(video);
  // A limit of 0 is raised to 1, so a caller that goes on from the last id it received still moves
  // forward.
  EXPECT_EQ(ids_of(list_media_after_id(db_, 0, 0)), Ids{1});
  // The given id itself is left out: after 2 come 3 and 4.
  EXPECT_EQ(ids_of(list_media_after_id(db_, 2, 2)), (Ids{3, 4}));
  EXPECT_EQ(ids_of(list_media_after_id(db_, 5, 10)), Ids{});
  EXPECT_EQ(*count_media_items(db_), 5);
  EXPECT_EQ(*count_media_by_type(db_, "video"), 1);
  EXPECT_EQ(*count_media_by_type(db_, "Video"), 0);
}

// Regression: the export's estimated size added up only the items the screen had loaded
// (the first 1,200), so a plan of 137 photos of 2.49 MB read as 411 MB.
TEST_F(MediaQueries, TotalsWeighEveryItemTheFilterMatches) {
  for (int i = 0; i < 3000; ++i) {
    MediaItem item = photo(fmt::format("/{}.jpg", i));
    // Each size is different, so a sum over the wrong rows or over a part of them cannot match by
    // chance.
    item.file_size = 1000 + i;
    item.captured_at = i < 137 ? "2005-06-01T10:00:00+00:00" : "2019-06-01T10:00:00+00:00";
    add(item);
  }
  // Lies in the same year but has no size: it raises count to 138 while sized_count stays at 137.
  MediaItem unsized = photo("/unsized.jpg");
  unsized.captured_at = "2005-07-01T10:00:00+00:00";
  add(unsized);
  MediaFilter year;
  year.captured_after = "2005-01-01";
  year.captured_before = "2005-12-31";
  const Result<MediaTotals> totals = media_totals(db_, year);
  ASSERT_TRUE(totals) << totals.error().full_text();
  EXPECT_EQ(totals->count, 138);
  EXPECT_EQ(totals->sized_count, 137);
  // Items 0 to 136 weigh 1000 + i each: 137000 for the constant part and 9316 for 0 + 1 + ... +
  // 136, together 146316 bytes.
  EXPECT_EQ(totals->total_bytes, 137 * 1000 + 136 * 137 / 2);
  const Result<MediaTotals> all = media_totals(db_, {});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->count, 3001);
  EXPECT_EQ(all->total_bytes, 3000 * 1000 + 2999 * 3000 / 2);
}

TEST_F(MediaQueries, DeletingByPathTakesTagsFacesLinksAndPreviewFiles) {
  const std::filesystem::path preview = dir_.path() / "thumbs" / "face_previews" / "1.jpg";
  testing::write_file(preview, "x");
  const std::int64_t a = add(photo("/p/a.jpg"));
  const std::int64_t b = add(photo("/p/b.jpg"));
  // The second face names a preview file that does not exist, which must not make the deletion
  // fail.
  sql(fmt::format(R"(INSERT INTO people (id, display_name) VALUES (1, 'Ann');
      INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, face_preview_path)
        VALUES (1, {0}, '[]', x'', '{1}'), (2, {0}, '[]', x'', '/missing/2.jpg');
      INSERT INTO media_people (media_item_id, person_id) VALUES ({0}, 1);
      INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({0}, 'sorvi_user', 'x');
      INSERT INTO memory_bucket_covers (bucket_id, cover_media_id) VALUES ('m', {0});)",
                  a, preview.string()));
  const std::filesystem::path previews = face_preview_dir(dir_.path() / "thumbs");
  // The path given twice counts once and the unknown path adds nothing, so the result is 1 deleted
  // row.
  Result<std::int64_t> deleted =
      delete_media_by_path(db_, {"/p/a.jpg", "/p/a.jpg", "/p/nowhere.jpg"}, previews);
  ASSERT_TRUE(deleted) << deleted.error().full_text();
  EXPECT_EQ(*deleted, 1);
  EXPECT_FALSE(std::filesystem::exists(preview));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM face_instances"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM media_people"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags"), "0");
  // The bucket's row stays and only its cover is emptied, so it does not point at a photo that is
  // gone.
  EXPECT_EQ(scalar("SELECT cover_media_id FROM memory_bucket_covers"), "NULL");
  EXPECT_EQ(ids_of(list_media_items(db_, 0, -1, "", true)), Ids{b});
  EXPECT_EQ(*delete_media_by_path(db_, {"/p/nowhere.jpg"}, previews), 0);
}

TEST_F(MediaQueries, ARowThatCannotBeDeletedKeepsItsTags) {
  const std::int64_t a = add(photo("/p/a.jpg"));
  sql(fmt::format("INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({}, 'sorvi_user', 'x')", a));
  // ABORT undoes only the refused statement. Tags removed by an earlier statement come back only
  // if the deletion runs as one transaction that is rolled back.
  sql("CREATE TRIGGER keep BEFORE DELETE ON media_items BEGIN SELECT RAISE(ABORT, 'kept'); END");
  Result<std::int64_t> deleted =
      delete_media_by_path(db_, {"/p/a.jpg"}, face_preview_dir(dir_.path() / "thumbs"));
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().plain_text(), "kept");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags"), "1");
}

TEST_F(MediaQueries, AnUnreadableRowFailsTheWholeList) {
  add(photo("/a.jpg"));
  add(photo("/b.jpg"));
  // SQLite stores a text that is no number as text even in a numeric column, so this row can be
  // written but not read as a width.
  sql("UPDATE media_items SET width = 'wide' WHERE file_path = '/b.jpg'");
  Result<std::vector<MediaItem>> items = list_media_items(db_, 0, -1, "", true);
  // The good row must not be returned alone: a shorter list would look like a complete one.
  ASSERT_FALSE(items);
  EXPECT_EQ(items.error().plain_text(), "Invalid column type Text at index: 6, name: width");
}

}  // namespace
}  // namespace sorvi::db
