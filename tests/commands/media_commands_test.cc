/*
 * Sends named commands with JSON arguments through a DispatchHarness and compares the replies, as
 * ids or as JSON text, with what a small catalogue should give. The MediaCommands fixture fills
 * that catalogue with four items, while KeptAnswers builds two catalogues of its own and holds
 * their replies against each other after the same changes. Where kept answers are tested, the
 * order of steps matters: a command has to be asked before a change, or its answer afterwards
 * could not show that an old one was kept too long.
 */
#include "commands/media_commands.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/ranges.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "commands/catalog_access.h"
#include "commands/place_figures.h"
#include "core/analysis/places_summary.h"
#include "core/db/open_database.h"

namespace sorvi::commands {
namespace {

using testing::add_media;
using testing::answer;
using testing::DispatchHarness;
using testing::ids_of;
using testing::photo_at;
using testing::run_sql;

// Four items: two on 1 May (a photo placed by GPS and a video), a photo on 3 May placed
// by country only, and an undated photo modified on 2 May.
class MediaCommands : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each TEST_F, so a test may add items without disturbing
  // the next one. The order of insertion matters: get_media_ids is expected to answer in the order
  // a, b, c, d.
  MediaCommands() {
    MediaItem a = photo_at("/lib/a.jpg");
    a.captured_at = "2024-05-01T10:00:00Z";
    a.gps_lat = 60.17;
    a.gps_lon = 24.94;
    a.place_country = "Finland";
    a.place_city = "Helsinki";
    a.transcript = "spoken words";
    a_ = add_media(harness_, a);
    MediaItem b = photo_at("/lib/b.mp4");
    b.media_type = "video";
    b.captured_at = "2024-05-01T12:00:00Z";
    b_ = add_media(harness_, b);
    MediaItem c = photo_at("/lib/c.jpg");
    c.captured_at = "2024-05-03T09:00:00Z";
    c.place_country = "Iceland";
    c_ = add_media(harness_, c);
    MediaItem d = photo_at("/lib/d.jpg");
    d.modified_at = "2024-05-02T08:00:00Z";
    d_ = add_media(harness_, d);
  }

  DispatchHarness harness_;
  // Expectations are written with the ids add_media returned, so no test depends on the numbers
  // the database hands out.
  std::int64_t a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

TEST_F(MediaCommands, ListsPassTheirArgumentsToTheirQueries) {
  struct Case {
    const char* command;
    const char* arguments;
    // Compared as a whole vector, so a case pins the order of the rows as well as which rows come
    // back.
    std::vector<std::int64_t> ids;
  };
  // Newest first, the fixture reads c (3 May), b (1 May 12:00), a (1 May 10:00) and then the
  // undated d. Offset 2 therefore leaves a and d, and get_media_filtered with offset -3 and limit
  // 0 still gives one row, c. The country " finland " finds "Finland", so neither the blanks
  // around it nor the letter case count. The map holds c as well as a, since a country without
  // coordinates is enough; b and d have no place.
  const std::vector<Case> cases = {
      // An unknown sort key sorts by capture time; undated items come last either way.
      {"get_media_items", R"({"offset":0,"limit":10,"sortBy":"whatever","ascending":false})",
       {c_, b_, a_, d_}},
      {"get_media_items", R"({"offset":0,"limit":10,"sortBy":"whatever","ascending":true})",
       {a_, b_, c_, d_}},
      // Not clamped: a negative limit means no limit.
      {"get_media_items", R"({"offset":2,"limit":-1,"sortBy":"","ascending":false})", {a_, d_}},
      {"get_media_filtered",
       R"({"req":{"offset":0,"limit":10,"sortBy":"captured_at","ascending":false}})",
       {c_, b_, a_, d_}},
      {"get_media_filtered",
       R"({"req":{"offset":0,"limit":10,"sortBy":"captured_at","ascending":false,"filter":{}}})",
       {c_, b_, a_, d_}},
      {"get_media_filtered",
       R"({"req":{"offset":-3,"limit":0,"sortBy":"captured_at","ascending":false}})", {c_}},
      {"get_media_filtered",
       R"({"req":{"offset":0,"limit":10,"sortBy":"captured_at","ascending":false,)"
       R"("filter":{"mediaType":"video"}}})",
       {b_}},
      {"get_media_filtered",
       R"({"req":{"offset":0,"limit":10,"sortBy":"captured_at","ascending":true,)"
       R"("filter":{"capturedAfter":"2024-05-03","capturedBefore":"2024-05-31"}}})",
       {c_}},
      {"get_media_filtered",
       R"({"req":{"offset":0,"limit":10,"sortBy":"captured_at","ascending":false,)"
       R"("filter":{"placeCountry":" finland "}}})",
       {a_}},
      // The calendar's day list alone raises a limit below 1 and a negative offset.
      {"get_media_for_calendar_date",
       R"({"req":{"date":"2024-05-01","sortBy":"captured_at","ascending":true,"offset":-5,)"
       R"("limit":0}})",
       {a_}},
      {"get_media_for_calendar_date",
       R"({"req":{"date":"2024-05-01","sortBy":"captured_at","ascending":true,"offset":-5,)"
       R"("limit":10}})",
       {a_, b_}},
      {"get_media_for_calendar_date",
       R"({"req":{"date":"2024-05-02","sortBy":"captured_at","ascending":true,"offset":0,)"
       R"("limit":10,"useMtimeFallback":true}})",
       {d_}},
      {"get_media_for_calendar_date",
       R"({"req":{"date":"2024-05-02","sortBy":"captured_at","ascending":true,"offset":0,)"
       R"("limit":10}})",
       {}},
      {"get_media_for_map_cmd", "{}", {c_, a_}},
      // A month's page; the undated month holds the item without a capture time.
      {"get_media_month_page",
       R"({"req":{"month":"2024-05","sortBy":"captured_at","ascending":false,"offset":0,)"
       R"("limit":10}})",
       {c_, b_, a_}},
      {"get_media_month_page",
       R"({"req":{"month":"2024-05","sortBy":"captured_at","ascending":false,"offset":-3,)"
       R"("limit":0}})",
       {c_}},
      {"get_media_month_page",
       R"({"req":{"month":"2024-05","sortBy":"captured_at","ascending":true,"offset":1,)"
       R"("limit":10,"scope":{"filter":{"mediaType":"photo"}}}})",
       {c_}},
      {"get_media_month_page",
       R"({"req":{"month":"0000-00","sortBy":"name","ascending":true,"offset":0,"limit":10,)"
       R"("scope":{"day":"2024-05-02","useMtimeFallback":true}}})",
       {d_}},
  };
  // The month cases cut the page after filtering: May's photos in ascending order are a and c, so
  // offset 1 leaves c. The day 2024-05-02 holds d only through useMtimeFallback, which falls back
  // on its modification time; without it the day is empty. All cases run against one harness, so a
  // case added to the table must only read, or it would shift what the later ones expect.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.command << " " << c.arguments);
    EXPECT_EQ(ids_of(answer(harness_, c.command, c.arguments)), c.ids);
  }
}

TEST_F(MediaCommands, GridScopesCountTheirMonthsAndListTheirIds) {
  // Items without a capture time form the month 0000-00, listed before the dated ones. `count`
  // includes the videos: May's 3 are a, b and c, of which b is the 1 video.
  EXPECT_EQ(answer(harness_, "get_media_months", R"({"req":{}})"),
            R"([{"month":"0000-00","count":1,"videos":0},)"
            R"({"month":"2024-05","count":3,"videos":1}])");
  // The day and the filter both apply: 1 May holds a and b, and the media type leaves b.
  EXPECT_EQ(answer(harness_, "get_media_months",
                   R"({"req":{"day":"2024-05-01","filter":{"mediaType":"video"}}})"),
            R"([{"month":"2024-05","count":1,"videos":1}])");
  EXPECT_EQ(answer(harness_, "get_media_ids", R"({"req":{"filter":{"mediaType":"photo"}}})"),
            fmt::format("[{},{},{}]", a_, c_, d_));
  // Outside every library folder a file groups under the folder it lies in.
  EXPECT_EQ(answer(harness_, "get_media_folders",
                   R"({"req":{"sortBy":"name","ascending":true,"filter":{"mediaType":"photo"}}})"),
            R"([{"label":"lib","count":3,"thumbnails":[null,null,null]}])");
  // The folder scope takes the label that get_media_folders answers with, "lib", and a label no
  // item has gives an empty list, not an error.
  EXPECT_EQ(answer(harness_, "get_media_ids", R"({"req":{"folder":"lib"}})"),
            fmt::format("[{},{},{},{}]", a_, b_, c_, d_));
  EXPECT_EQ(answer(harness_, "get_media_ids", R"({"req":{"folder":"elsewhere"}})"), "[]");
}

// The answer as JSON text, an array's elements in one order: groups and labels come in
// no particular order.
std::string in_one_order(const std::string& text) {
  // Each element is dumped and the strings are sorted, so [2,1] and [1,2] both become "[1,2]".
  // Only the outer array is reordered: arrays inside an element keep their order, and an answer
  // that is an object is merely dumped, so those have to match as they stand.
  Json json = Json::parse(text);
  if (!json.is_array()) return json.dump();
  std::vector<std::string> elements;
  for (const Json& element : json) elements.push_back(element.dump());
  std::ranges::sort(elements);
  return fmt::format("[{}]", fmt::join(elements, ","));
}

// The large answers kept written per state of the catalogue against a catalogue that
// keeps nothing: pins a kept answer outliving the state it was read from.
TEST(KeptAnswers, AreWhatAFreshReadAnswersAfterEveryChange) {
  DispatchHarness kept;
  // The callback drops the readers from this harness's state only. Each harness has its own
  // catalogue, so a change made in one has to be repeated in the other before their answers can be
  // compared.
  DispatchHarness fresh(app::standard_command_table(), true,
                        [](AppState& state) { state.readers.reset(); });
  // If `kept` had no readers either, both sides would work the same way and their agreement would
  // prove nothing.
  ASSERT_TRUE(kept.state->readers);
  struct Case {
    const char* command;
    const char* arguments;
  };
  // The folder commands appear twice with different arguments, so an answer kept under the
  // command's name alone would be given to the wrong question.
  const std::vector<Case> cases = {
      {"get_media_folders", R"({"req":{"sortBy":"captured_at","ascending":false}})"},
      {"get_media_folders",
       R"({"req":{"sortBy":"name","ascending":true,"filter":{"mediaType":"photo"}}})"},
      {"get_media_folder_labels", R"({"filter":{}})"},
      {"get_media_folder_labels", R"({"filter":{"excludeCaptureKinds":["screenshot"]}})"},
      {"get_map_places_cmd", R"({"filter":{}})"},
      {"face_list_trombinoscope", R"({})"},
  };
  std::vector<std::string> first;
  const auto expect_alike = [&](std::string_view when) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << when << ": " << c.command << " " << c.arguments);
      const std::string answered = answer(kept, c.command, c.arguments);
      EXPECT_EQ(in_one_order(answered), in_one_order(answer(fresh, c.command, c.arguments)));
      // Filled during the first round only: it grows to six entries, one for each case, and then
      // the condition stays false. So first[i] is the earliest answer to cases[i].
      if (first.size() < cases.size()) first.push_back(answered);
    }
  };
  const auto in_both = [&](const auto& change) {
    change(kept);
    change(fresh);
  };

  in_both([](DispatchHarness& h) {
    run_sql(h, "INSERT INTO library_roots(path) VALUES ('/lib');"
               "INSERT INTO people (id, display_name) VALUES (1, 'Ann')");
  });
  // Ann's face in the item at `path`.
  const auto face_in = [](DispatchHarness& h, std::string_view path) {
    // The item's id is looked up by its path, so the same statement serves both catalogues.
    // Without an item at `path` the SELECT yields no row and nothing is inserted, which is why
    // add_media has to come first.
    run_sql(h, fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding, "
                           "person_id) SELECT id, '[1,2,30,40]', x'00000000', 1 FROM "
                           "media_items WHERE file_path = '{}'",
                           path));
  };
  MediaItem a = photo_at("/lib/2024/a.jpg");
  a.captured_at = "2024-05-01T10:00:00Z";
  a.gps_lat = 60.17;
  a.gps_lon = 24.94;
  a.place_city = "Helsinki";
  a.place_country = "Finland";
  in_both([&](DispatchHarness& h) {
    add_media(h, a);
    face_in(h, a.file_path);
  });
  expect_alike("one item");
  // Nothing has changed since the round before, so this one compares an answer that may come from
  // what was kept.
  expect_alike("asked again");

  // The two new items are chosen so that each of the six answers gains something. The video b
  // brings a folder, a spot on the map and a face, but the photo filter hides it; the screenshot c
  // gets past that filter, but excludeCaptureKinds leaves it out of the labels.
  MediaItem b = photo_at("/lib/2025/b.mp4");
  b.media_type = "video";
  b.captured_at = "2025-01-02T09:00:00Z";
  b.gps_lat = 48.85;
  b.gps_lon = 2.35;
  MediaItem c = photo_at("/elsewhere/trip/c.png");
  c.capture_kind = "screenshot";
  c.place_country = "Iceland";
  in_both([&](DispatchHarness& h) {
    add_media(h, b);
    add_media(h, c);
    face_in(h, b.file_path);
  });
  expect_alike("items in two more folders");
  // Each answer holds something of the new items.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Agreement between the two harnesses would also hold if both overlooked the new items, so
    // this shows that each answer really moved on from the first one.
    EXPECT_NE(first[i], answer(kept, cases[i].command, cases[i].arguments)) << cases[i].command;
  }

  // The rows go by plain SQL, not through a command, and only c under /elsewhere is left. An
  // answer kept from before would still show a and b.
  in_both([](DispatchHarness& h) { run_sql(h, "DELETE FROM media_items WHERE file_path LIKE '/lib/%'"); });
  expect_alike("the library folder's items gone");
}

TEST_F(MediaCommands, OneItemCarriesItsTranscriptAndListsDoNot) {
  const Json item =
      Json::parse(answer(harness_, "get_media_item_by_id_cmd", fmt::format(R"({{"id":{}}})", a_)));
  EXPECT_EQ(item.at("transcript"), "spoken words");
  EXPECT_EQ(item.at("filePath"), "/lib/a.jpg");
  // Pins the number of keys in the record, so a field added to or dropped from the item's JSON has
  // to be changed here too.
  EXPECT_EQ(item.size(), 37u);
  const Json map = Json::parse(answer(harness_, "get_media_for_map_cmd"));
  // Index 1 of the map list is a, after c. Its transcript is stored, yet the list gives the key
  // with null in place of the text.
  EXPECT_TRUE(map.at(1).at("transcript").is_null());

  EXPECT_EQ(answer(harness_, "get_media_item_by_id_cmd", R"({"id":987654})"), "null");
}

TEST_F(MediaCommands, CalendarCountsAndBoundsSkipDaysWithoutMedia) {
  // The end day is left out, so c on 3 May is not counted, and neither is d, which has no capture
  // time. 30 April and 2 May have no entry at all, not one with a count of 0.
  EXPECT_EQ(answer(harness_, "get_calendar_range_counts",
                   R"({"req":{"start":"2024-04-30","endExclusive":"2024-05-03"}})"),
            R"([{"date":"2024-05-01","count":2}])");
  // The fallback now puts d on 2 May, and the photo filter brings 1 May down from 2 to 1 by
  // leaving out b.
  EXPECT_EQ(answer(harness_, "get_calendar_range_counts",
                   R"({"req":{"start":"2024-04-30","endExclusive":"2024-06-01",)"
                   R"("useMtimeFallback":true,"filter":{"mediaType":"photo"}}})"),
            R"([{"date":"2024-05-01","count":1},{"date":"2024-05-02","count":1},)"
            R"({"date":"2024-05-03","count":1}])");
  EXPECT_EQ(answer(harness_, "get_library_calendar_bounds", R"({"req":{}})"),
            R"({"min":"2024-05-01","max":"2024-05-03"})");
  EXPECT_EQ(answer(harness_, "get_library_calendar_bounds",
                   R"({"req":{"filter":{"mediaType":"video"}}})"),
            R"({"min":"2024-05-01","max":"2024-05-01"})");
  // With no item in scope there is no first or last day, and the whole answer is null, not an
  // object with empty bounds.
  EXPECT_EQ(answer(harness_, "get_library_calendar_bounds",
                   R"({"req":{"filter":{"placeCountry":"Peru"}}})"),
            "null");
}

TEST_F(MediaCommands, HomeStatsDescribeTheWholeLibrary) {
  const Json stats = Json::parse(answer(harness_, "home_stats"));
  EXPECT_EQ(stats.at("mediaCount"), 4);
  EXPECT_EQ(stats.at("photoCount"), 3);
  EXPECT_EQ(stats.at("videoCount"), 1);
  EXPECT_EQ(stats.at("missingDateCount"), 1);
  // The two places are Helsinki and Iceland, the latter known by its country alone.
  EXPECT_EQ(stats.at("topPlaces").size(), 2u);
  EXPECT_EQ(stats.at("libraryHealthScore"), 100);
  EXPECT_EQ(answer(harness_, "get_media_count"), "4");
}

// The figures of the whole library are worked out once per state of the catalogue: asked
// again they answer what was read, and after any change, by this process's commands or
// by another connection (a scan's, a script's), what is there now.
TEST_F(MediaCommands, FiguresKeptBetweenAsksFollowEveryChange) {
  // The map's and the memories' places, of every year and of one, each counted as
  // "spots/items".
  const auto places = [&](const std::string& command, const std::string& filter) {
    // The filter is pasted in as raw JSON, so callers must pass a complete object. Counting both
    // spots and items tells a new place from one more item at an old place: two spots with one
    // item each read "2/2", one spot with both "1/2".
    const Json found = Json::parse(answer(harness_, command, R"({"filter":)" + filter + "}"));
    std::int64_t items = 0;
    for (const Json& spot : found.at("spots")) items += spot.at("count").get<std::int64_t>();
    return fmt::format("{}/{}", found.at("spots").size(), items);
  };
  const std::string year_2025 = R"({"capturedAfter":"2025-01-01","capturedBefore":"2025-12-31"})";
  const auto figures = [&] {
    // The checks below pick figures by position, from 0 for the home count to 6 for the places of
    // the memories, so a new figure belongs at the end.
    return std::vector<std::string>{
        Json::parse(answer(harness_, "home_stats")).at("mediaCount").dump(),
        answer(harness_, "get_media_count"),
        answer(harness_, "get_library_calendar_bounds", R"({"req":{}})"),
        std::to_string(Json::parse(answer(harness_, "get_media_months", R"({"req":{}})")).size()),
        places("get_map_places_cmd", "{}"),
        places("get_map_places_cmd", year_2025),
        places("memory_places_cmd", year_2025),
    };
  };
  const std::vector<std::string> first = figures();
  // The second ask has no change before it and must repeat the first figure for figure.
  EXPECT_EQ(figures(), first);
  EXPECT_EQ(first[4], "2/2");
  EXPECT_EQ(first[5], "0/0");

  MediaItem added = photo_at("/lib/later.jpg");
  added.captured_at = "2025-02-01T10:00:00+00:00";
  added.place_city = "Oslo";
  added.place_country = "Norway";
  // The item has a city and a country but no coordinates, and still adds a spot. Being from
  // February 2025, it also moves the latest calendar day and opens a third month, and it is the
  // first item inside the 2025 filter.
  add_media(harness_, added);
  const std::vector<std::string> second = figures();
  EXPECT_EQ(second[0], "5");
  EXPECT_EQ(second[1], "5");
  EXPECT_NE(second[2], first[2]);
  EXPECT_NE(second[3], first[3]);
  EXPECT_EQ(second[4], "3/3");
  EXPECT_EQ(second[5], "1/1");
  EXPECT_EQ(second[6], "1/1");

  // A second connection to the harness's own database file. The write through it passes none of
  // the harness's commands, so the new figures can only be right if the change is noticed in the
  // catalogue itself.
  Result<db::CatalogDb> other = db::open_database(harness_.data_dir.path() / "sorvi.db");
  ASSERT_TRUE(other);
  MediaItem elsewhere = photo_at("/lib/elsewhere.jpg");
  elsewhere.captured_at = "2025-03-01T10:00:00+00:00";
  elsewhere.gps_lat = 59.91;
  elsewhere.gps_lon = 10.75;
  ASSERT_TRUE(db::upsert_media_item(*other, elsewhere));
  const std::vector<std::string> third = figures();
  EXPECT_EQ(third[1], "6");
  // Coordinates without any place name make a spot too: Oslo and this item give two spots with one
  // item each.
  EXPECT_EQ(third[5], "2/2");
}

// The launch's read-ahead leaves the places summary the map's year slider reads kept for
// the catalogue's present state: pins a read-ahead that reads it for no state any call
// looks for, so that the slider's first move reads it after all.
TEST_F(MediaCommands, ReadAheadKeepsTheYearSlidersSummaryForThePresentState) {
  read_map_places_ahead(*harness_.state);
  Result<std::optional<std::uint64_t>> generation = remembering_generation(*harness_.state);
  ASSERT_TRUE(generation && *generation);
  using Summary = std::shared_ptr<const analysis::PlacesSummary>;
  bool read_again = false;
  // Asks the memo under the summary's key and the present generation. The lambda runs only if
  // nothing is kept there, so the flag shows whether the read-ahead stored its result where a
  // later call looks. It returns a null summary, so a miss also fails the last assertion. The key
  // must stay the one the read-ahead stores under.
  Result<Summary> kept = harness_.state->memo->remember<Summary>(
      "places_summary", **generation, [&]() -> Result<Summary> {
        read_again = true;
        return nullptr;
      });
  EXPECT_FALSE(read_again);
  ASSERT_TRUE(kept && *kept);
}

}  // namespace
}  // namespace sorvi::commands
