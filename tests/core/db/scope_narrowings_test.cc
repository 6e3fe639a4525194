/*
 * Checks which catalogue items a MediaScope selects when it is narrowed by place, by search or by
 * day of the year. One fixture seeds a library larger than the limits of the map and search reads,
 * then walks each scope through month counts and month pages and compares the result with
 * list_media_ids. The other adds a few items per test, each differing in one respect, and compares
 * list_media_ids alone with the ids that add returned. Both go through the catalogue in db_, so
 * the rows have to be inserted before a scope is read.
 */
#include "core/db/scope_narrowings.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/grid_queries.h"
#include "core/db/media_queries.h"

namespace sorvi::db {
namespace {

using testing::Ids;
using testing::ids_of;
using testing::photo;

// Every id of a scope as a grid reads it: its months, then each month page by page.
Ids paged_ids(CatalogDb& db, const MediaScope& scope, std::int64_t* counted) {
  // A failed month count is reported here, and the loop below then runs over an empty list, so the
  // caller gets no ids and a count of zero instead of an access to a missing value.
  Result<std::vector<MediaMonthCount>> months = media_month_counts(db, scope);
  EXPECT_TRUE(months) << months.error().full_text();
  Ids ids;
  *counted = 0;
  for (const MediaMonthCount& month : months ? *months : std::vector<MediaMonthCount>{}) {
    *counted += month.count;
    // The month's own count bounds the paging, so a count that is too low leaves rows unread.
    // October 2024 in the large library holds 31 * 24 = 744 photos, read in eight pages at offsets
    // 0 to 700; a month of exactly 100 needs one page.
    for (std::int64_t offset = 0; offset < month.count; offset += 100) {
      const Ids page =
          ids_of(list_media_month_page(db, scope, month.month, "captured_at", false, offset, 100));
      ids.insert(ids.end(), page.begin(), page.end());
    }
  }
  return ids;
}

// Works on its own copy, so the caller's list keeps its order. Paged ids arrive by month and
// capture time and have to be put in id order before they can be compared.
Ids sorted(Ids ids) {
  std::ranges::sort(ids);
  return ids;
}

// A library past both caps of the old reads: 20,000 placed photos of the last years, an
// older trip of 60 photos to a place of its own, and 250 photos whose names match a
// search, with one more matched only by a user tag and one only by its transcript.
class WholeLibraryScopes : public testing::CatalogTest {
 protected:
  void SetUp() override {
    // The 20,000 photos are one hour apart and reach back about 833 days, to September 2022, so
    // the trip of 2001 is older than all of them. The trip's latitudes run from 64.151 to 64.210
    // and all round to 64.2, and its names carry stray spaces that the scope's text lacks. The
    // insert into tags must directly follow that of tagged.jpg, because last_insert_rowid()
    // supplies its media id.
    sql(R"(
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
      INSERT INTO media_items (file_path, file_name, media_type, captured_at, place_city,
                               place_country, gps_lat, gps_lon)
      SELECT printf('/lib/p%05d.jpg', i), printf('p%05d.jpg', i), 'photo',
             strftime('%Y-%m-%dT%H:%M:%S', '2024-12-31 12:00:00', printf('-%d minutes', i * 60)),
             'Paris', 'France', 48.85, 2.35 FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
      INSERT INTO media_items (file_path, file_name, media_type, captured_at, place_city,
                               place_country, gps_lat, gps_lon)
      SELECT printf('/lib/trip%02d.jpg', i), printf('trip%02d.jpg', i), 'photo',
             printf('2001-06-%02dT10:00:00', 1 + i % 28), ' Reykjavik', 'Iceland ',
             64.15 + i / 1000.0, -21.94 FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
      INSERT INTO media_items (file_path, file_name, media_type, captured_at)
      SELECT printf('/lib/beach%03d.jpg', i), printf('Beach%03d.jpg', i), 'photo',
             printf('2019-%02d-10T10:00:00', 1 + i % 12) FROM n;
      INSERT INTO media_items (file_path, file_name, media_type) VALUES ('/lib/tagged.jpg', 'tagged.jpg', 'photo');
      INSERT INTO tags (media_id, tag_key, tag_value) VALUES (last_insert_rowid(), 'sorvi_user', 'on the beach');
      INSERT INTO media_items (file_path, file_name, media_type, transcript)
        VALUES ('/lib/talk.mp4', 'talk.mp4', 'video', 'down at the beach');
      ANALYZE;
    )");
  }
};

// The map's old read stops at the newest 20,000 placed items and search's at 200 hits;
// a scope of either lists every item, counted truly, page by page.
TEST_F(WholeLibraryScopes, ScopesListWhatTheCappedReadsLeftOut) {
  MediaScope placed;
  placed.placed = true;
  MediaScope trip;
  // Cells are tenths of a degree: -21.94 gives -219.4 and rounds to -219, so all 60 photos lie in
  // the first cell. The second cell is empty and must add nothing.
  trip.place = MapPlace{.text = "Reykjavik, Iceland", .cells = {{{642, -219}}, {{642, -220}}}};
  MediaScope search;
  search.search = MediaSearch{.text = "beach"};
  MediaScope pattern;
  // The tagged item has "each" in its tag and ".jpg" in its name, yet the expected 250 leaves it
  // out: the pattern has to match within one text.
  pattern.search = MediaSearch{.text = "each%.jpg"};
  struct Case {
    const char* name;
    std::function<std::size_t()> capped;
    std::size_t cap;
    MediaScope scope;
    std::int64_t count;
  };
  // The expected counts follow from the seed: 20,000 + 60 placed items, and 250 names + 1 tag + 1
  // transcript for "beach". The last two were inserted without captured_at, so 252 is reached only
  // if the month counts cover undated items too.
  const std::vector<Case> cases = {
      {"map", [&] { return get_media_for_map(db_)->size(); }, 20000, placed, 20060},
      {"the oldest trip", [&] { return get_media_for_map(db_)->size(); }, 20000, trip, 60},
      {"search", [&] { return search_media_text(db_, "beach")->size(); }, 200, search, 252},
      {"a pattern", [&] { return search_media_text(db_, "each%.jpg")->size(); }, 200, pattern, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.capped(), c.cap);
    std::int64_t counted = 0;
    const Ids ids = paged_ids(db_, c.scope, &counted);
    EXPECT_EQ(counted, c.count);
    // Checked apart from the sum of the month counts, since the counts can be right while a page
    // drops or repeats rows.
    EXPECT_EQ(static_cast<std::int64_t>(ids.size()), c.count);
    Result<std::vector<std::int64_t>> every = list_media_ids(db_, c.scope);
    ASSERT_TRUE(every);
    EXPECT_EQ(sorted(ids), *every);  // no item twice, none left out
  }
  // The trip is older than every one of the 20,000 the map's old read returned.
  const Ids newest = ids_of(get_media_for_map(db_));
  const Ids trip_ids = *list_media_ids(db_, trip);
  EXPECT_TRUE(std::ranges::none_of(trip_ids, [&](std::int64_t id) {
    return std::ranges::find(newest, id) != newest.end();
  }));
}

class ScopeNarrowings : public testing::CatalogTest {};

// Items share a cell or a name with one another on purpose, so each case shows that text and cell
// are both needed, and that the flag after the cells adds items of that text without coordinates.
TEST_F(ScopeNarrowings, APlaceIsItsTextAtItsCellsAndItsUnlocatedItemsWhenNamed) {
  const auto at = [&](const char* name, std::optional<std::string> city,
                      std::optional<std::string> country, std::optional<double> lat,
                      std::optional<double> lon) {
    MediaItem item = photo(std::string("/p/") + name);
    item.place_city = std::move(city);
    item.place_country = std::move(country);
    item.gps_lat = lat;
    item.gps_lon = lon;
    return add(item);
  };
  // 48.85 is a half and rounds up to 48.9 as the map rounds it; 48.849 rounds down.
  const std::int64_t half = at("half.jpg", "Paris", "France", 48.85, 2.35);
  // Gives 488.49 in tenths and falls in cell 488, one below its neighbour at 489, while both share
  // longitude cell 24.
  const std::int64_t below = at("below.jpg", "Paris", "France", 48.849, 2.35);
  // Has no coordinates, so no cell can reach it; the leading spaces must not keep it from counting
  // as "Paris, France".
  const std::int64_t unlocated = at("named.jpg", "  Paris", "France", {}, {});
  const std::int64_t country_only = at("country.jpg", {}, "France", 48.85, 2.35);
  const std::int64_t pinned = at("pinned.jpg", {}, {}, 48.85, 2.35);
  // A city of one space is no name, and there are no coordinates either, so this item belongs to
  // no place, not even to the one with an empty text.
  const std::int64_t blank = at("blank.jpg", " ", {}, {}, {});
  // A latitude without a longitude is no location, so this item is expected neither at the pinned
  // place nor among the placed items.
  const std::int64_t half_lat_only = at("lat.jpg", {}, {}, 48.85, {});
  // Below zero a half still rounds up: -120.5 becomes -120, where rounding away from zero would
  // give -121. The longitude, -770.4, becomes -770.
  const std::int64_t south_west = at("sw.jpg", "Lima", "Peru", -12.05, -77.04);

  // A pin that joins thousands of cells: past what one condition per cell could hold.
  MapPlace wide{"Paris, France", {}, false};
  // Adds 50 * 100 = 5,000 cells between latitudes 40.0 and 44.9, where no item lies. Only the two
  // cells pushed afterwards hold photos, so the result must equal that of the two-cell case.
  for (std::int64_t lat = 400; lat < 450; ++lat) {
    for (std::int64_t lon = -50; lon < 50; ++lon) wide.cells.push_back({lat, lon});
  }
  wide.cells.push_back({489, 24});
  wide.cells.push_back({488, 24});

  struct Case {
    const char* name;
    MapPlace place;
    Ids expected;
  };
  // The text is compared whole: "France" takes the item without a city and not the Paris photo in
  // the same cell. A place with no cells and the flag off selects nothing, rather than dropping
  // the condition.
  const std::vector<Case> cases = {
      {"one cell", {"Paris, France", {{{489, 24}}}, false}, {half}},
      {"two cells", {"Paris, France", {{{489, 24}}, {{488, 24}}}, false}, {half, below}},
      {"named", {"Paris, France", {{{489, 24}}}, true}, {half, unlocated}},
      {"only the unlocated", {"Paris, France", {}, true}, {unlocated}},
      {"a country alone", {"France", {{{489, 24}}}, true}, {country_only}},
      {"pinned place", {"", {{{489, 24}}}, true}, {pinned}},
      {"south and west of zero, halves up", {"Lima, Peru", {{{-120, -770}}}, false}, {south_west}},
      {"no cell, not named", {"Paris, France", {}, false}, {}},
      {"5,002 cells", wide, {half, below}},
      {"one place whatever the case of its name", {"PARIS, FRANCE", {{{489, 24}}}, true},
       {half, unlocated}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaScope scope;
    scope.place = c.place;
    Result<std::vector<std::int64_t>> ids = list_media_ids(db_, scope);
    ASSERT_TRUE(ids) << ids.error().full_text();
    EXPECT_EQ(*ids, sorted(c.expected));
  }
  MediaScope placed;
  placed.placed = true;
  // A name or a full pair of coordinates is enough to be placed, which is why the unlocated Paris
  // item counts and the blank and latitude-only ones do not.
  EXPECT_EQ(*list_media_ids(db_, placed),
            sorted({half, below, unlocated, country_only, pinned, south_west}));
  (void)blank;
  (void)half_lat_only;
}

TEST_F(ScopeNarrowings, ASearchIsItsTextMatchesAndItsImageHitsWithinTheFilter) {
  MediaItem named = photo("/s/Sunset.jpg");
  const std::int64_t by_name = add(named);
  MediaItem labelled = photo("/s/a.jpg");
  labelled.scene_tags = R"([{"label":"sunset","score":0.9}])";
  const std::int64_t by_label = add(labelled);
  MediaItem video = photo("/s/sunset.mp4");
  // The filter goes by media_type, so this is what lets the photo filter drop an item whose name
  // matches the text.
  video.media_type = "video";
  const std::int64_t by_name_video = add(video);
  const std::int64_t image_hit = add(photo("/s/b.jpg"));
  const std::int64_t neither = add(photo("/s/c.jpg"));
  (void)neither;

  struct Case {
    const char* name;
    MediaSearch search;
    MediaFilter filter;
    Ids expected;
  };
  MediaFilter photos;
  photos.media_type = "photo";
  // Image hits are joined to the text matches as a union: by_name is both in the second case and
  // must be listed once. An image hit needs no matching text, as b.jpg shows.
  const std::vector<Case> cases = {
      {"text in any case", {"SUNSET", {}}, {}, {by_name, by_label, by_name_video}},
      {"with image hits", {"sunset", {image_hit, by_name}}, {}, {by_name, by_label, by_name_video, image_hit}},
      {"within the filter", {"sunset", {image_hit}}, photos, {by_name, by_label, image_hit}},
      {"a percent sign is a wildcard", {"s%t", {}}, {}, {by_name, by_label, by_name_video}},
      {"nothing", {"zzz", {}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaScope scope;
    scope.search = c.search;
    scope.filter = c.filter;
    Result<std::vector<std::int64_t>> ids = list_media_ids(db_, scope);
    ASSERT_TRUE(ids) << ids.error().full_text();
    EXPECT_EQ(*ids, sorted(c.expected));
  }
}

TEST_F(ScopeNarrowings, ADayOfTheYearInAnyYear) {
  MediaItem a = photo("/d/a.jpg");
  a.captured_at = "2019-03-07T10:00:00";
  MediaItem b = photo("/d/b.jpg");
  // An hour before midnight, so shifting the time to a zone further east would move the item to
  // 03-08 and lose it from the result.
  b.captured_at = "2023-03-07T23:00:00";
  MediaItem c = photo("/d/c.jpg");
  c.captured_at = "2023-03-08T10:00:00";
  const std::int64_t first = add(a);
  const std::int64_t second = add(b);
  // The day after, in the same year as the second match; its id is not kept because it must be
  // absent from the result.
  add(c);
  MediaScope scope;
  scope.month_day = "03-07";
  EXPECT_EQ(*list_media_ids(db_, scope), sorted({first, second}));
}

}  // namespace
}  // namespace sorvi::db
