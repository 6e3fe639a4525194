#include "core/db/search_index.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/media_queries.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {
namespace {

using testing::Ids;
using testing::ids_of;
using testing::photo;

class SearchIndex : public testing::CatalogTest {
 protected:
  // The library search's items, which the condition's form for a few rows, tested on
  // each row in turn, must pick alike.
  Ids found(std::string_view text) {
    Ids ids = ids_of(search_media_text(db_, text));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(picked_row_by_row(text), ids);
    return ids;
  }

  Ids picked_row_by_row(std::string_view text) {
    SearchCondition condition = search_text_condition(text, 1, SearchRows::kFew);
    const BuiltQuery query{"SELECT id FROM media_items WHERE " + condition.sql + " ORDER BY id",
                           std::move(condition.values)};
    auto connection = db_.lock();
    Result<Statement> statement = prepare_query(*connection, query);
    if (!statement) return {};
    Result<Ids> ids = collect_rows(*statement, [](const Statement& row) { return row.column_int(0); });
    return ids ? *ids : Ids{};
  }

  void tag(std::int64_t media, std::string_view key, std::string_view value) {
    sql(fmt::format("INSERT INTO tags (media_id, tag_key, tag_value, source) VALUES ({}, '{}', "
                    "'{}', 'user')",
                    media, key, value));
  }
};

TEST_F(SearchIndex, FindsTextsInsideNamesLabelsTagsAndTranscripts) {
  const std::int64_t beach = add(photo("/p/Beach_Day.JPG"));
  MediaItem spoken = photo("/p/v.mp4");
  spoken.transcript = R"(we went "sailing" at full speed)";
  const std::int64_t sailing = add(spoken);
  MediaItem labelled = photo("/p/x.jpg");
  labelled.scene_tags = R"([{"label":"pets_animals","score":0.9},{"label":"hand_written"}])";
  const std::int64_t dog = add(labelled);
  const std::int64_t tagged = add(photo("/p/plain.jpg"));
  tag(tagged, "sorvi_user", "Holiday");
  tag(tagged, "ai", "secret");
  const std::int64_t mother = add(photo("/p/Äiti ja isä.jpg"));
  const std::int64_t hundred = add(photo("/p/100%.jpg"));

  struct Case {
    const char* text;
    Ids ids;
  };
  const Case cases[] = {
      {"beach", {beach}},        // ASCII letters in any case
      {"SAILING", {sailing}},    // a transcript
      {"pets", {dog}},           // a label's name
      {"hand_w", {dog}},         // "_" a wildcard
      {"holi", {tagged}},        // a user tag
      {"secret", {}},            // a tag that is not the user's
      {"ÄITI", {mother}},        // three characters or more: any letter in any case
      {"score", {}},             // the labels' JSON is not searched, only their names
      {"label", {}},
      {"1_0", {hundred}},        // "_" stands for one character
      {"Bea%Day", {beach}},      // "%" for a run; the index narrows by "Bea" and "Day"
      {"ai", {sailing, tagged}},  // two characters: every item's texts tested
      {"\"sailing\"", {sailing}},  // double quotes are text, not the index's syntax
      {"x OR y", {}},
      {"NEAR(a b)", {}},
      {"%", {beach, sailing, dog, tagged, mother, hundred}},
      {"", {beach, sailing, dog, tagged, mother, hundred}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(found(c.text), c.ids);
  }
}

// Every writer keeps the index current: it is kept by the catalogue itself.
TEST_F(SearchIndex, FollowsEveryChangeOfTheTextsItHolds) {
  const std::int64_t id = add(photo("/p/first_name.jpg"));
  const std::int64_t other = add(photo("/p/other.jpg"));
  struct Step {
    const char* what;
    std::string sql;
    const char* text;
    Ids ids;
  };
  const Step steps[] = {
      {"renamed", fmt::format("UPDATE media_items SET file_name = 'second.jpg' WHERE id = {}", id),
       "second", {id}},
      {"the old name gone", "", "first_name", {}},
      {"labelled", fmt::format(R"(UPDATE media_items SET scene_tags = '[{{"label":"wedding"}}]' WHERE id = {})", id),
       "wedding", {id}},
      {"relabelled", fmt::format(R"(UPDATE media_items SET scene_tags = '[{{"label":"concert"}}]' WHERE id = {})", id),
       "wedding", {}},
      // Only what the library counts as labels: a list of texts, or no JSON, has none.
      {"given labels of no known shape", fmt::format(R"(UPDATE media_items SET scene_tags = '["party"' WHERE id = {})", id),
       "party", {}},
      {"tagged", fmt::format("INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({}, 'sorvi_user', "
                             "'Lapland'), ({}, 'sorvi_user', 'Summer')", id, other),
       "lapland", {id}},
      {"a tag renamed", fmt::format("UPDATE tags SET tag_value = 'Winter' WHERE media_id = {}", other),
       "winter", {other}},
      {"a tag moved to another item", fmt::format("UPDATE tags SET media_id = {} WHERE media_id = {}", id, other),
       "winter", {id}},
      {"untagged", fmt::format("DELETE FROM tags WHERE media_id = {}", id), "lapland", {}},
      {"transcribed", fmt::format("UPDATE media_items SET transcript = 'hello there' WHERE id = {}", other),
       "hello", {other}},
      {"deleted", fmt::format("DELETE FROM media_items WHERE id = {}", other), "hello", {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (!step.sql.empty()) sql(step.sql);
    EXPECT_EQ(found(step.text), step.ids);
  }
  // The texts hold a row for each item and no more, and the index agrees with them.
  auto connection = db_.lock();
  Result<Statement> rows = connection->prepare("SELECT COUNT(*) FROM media_search_text");
  ASSERT_TRUE(rows && *rows->step());
  EXPECT_EQ(rows->column_int(0), 1);
  EXPECT_TRUE(connection->exec(
      "INSERT INTO media_search (media_search, rank) VALUES ('integrity-check', 1)"));
}

// A catalogue of a build without the index, or with only part of it, gets it filled
// from its rows when opened.
TEST_F(SearchIndex, IsFilledFromTheLibraryOnceWhenOpened) {
  MediaItem item = photo("/p/Harbour.jpg");
  item.scene_tags = R"([{"label":"on_water","score":0.4}])";
  const std::int64_t id = add(item);
  tag(id, "sorvi_user", "Helsinki");
  for (const bool index_left : {false, true}) {
    SCOPED_TRACE(index_left);
    for (const char* trigger : {"media_search_added", "media_search_removed",
                                "media_search_changed", "media_search_tag_added",
                                "media_search_tag_removed", "media_search_tag_changed"}) {
      sql(fmt::format("DROP TRIGGER {}", trigger));
    }
    sql("DROP TABLE media_search_text");
    if (!index_left) sql("DROP TABLE media_search");
    db_ = open();
    for (const char* text : {"harbour", "on_water", "helsinki"}) {
      SCOPED_TRACE(text);
      EXPECT_EQ(found(text), Ids{id});
    }
  }
}

}  // namespace
}  // namespace sorvi::db
