/*
 * Exercises user tags on a catalogue: adding, listing, removing and suggesting them. Adding,
 * listing and removal work per media item on rows keyed sorvi_user, while suggestions gather the
 * values of several items. Rows with another key or a NULL value are put in by raw SQL.
 */
#include "core/db/user_tags.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"

namespace sorvi::db {
namespace {

using testing::photo;
using Texts = std::vector<std::string>;

class UserTags : public testing::CatalogTest {};

TEST_F(UserTags, OneTagPerValueIgnoringAsciiCase) {
  const std::int64_t m = add(photo("/1.jpg")), other = add(photo("/2.jpg"));
  const std::int64_t beach = *add_sorvi_user_tag(db_, m, "Beach");
  EXPECT_EQ(*add_sorvi_user_tag(db_, m, "BEACH"), beach);
  EXPECT_NE(*add_sorvi_user_tag(db_, other, "beach"), beach);
  // Only ASCII letters fold: T matches t, but É and é stay different, so this item ends with three
  // user tags.
  const std::int64_t accented = *add_sorvi_user_tag(db_, m, "Été");
  EXPECT_NE(*add_sorvi_user_tag(db_, m, "éTé"), accented);
  sql(fmt::format("INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({}, 'ai', 'x')", m));

  using Tags = std::vector<std::pair<std::int64_t, std::string>>;
  Result<Tags> tags = list_sorvi_user_tags(db_, m);
  ASSERT_TRUE(tags);
  ASSERT_EQ(tags->size(), 3u);
  EXPECT_EQ(tags->front(), (std::pair<std::int64_t, std::string>{beach, "Beach"}));

  const std::string ai_tag = scalar("SELECT id FROM tags WHERE tag_key = 'ai'");
  // Removing by the id of a tag with another key reports success yet leaves the row in place.
  ASSERT_TRUE(remove_sorvi_user_tag(db_, std::stoll(ai_tag)));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tags WHERE tag_key = 'ai'"), "1");
  ASSERT_TRUE(remove_sorvi_user_tag(db_, beach));
  EXPECT_EQ(list_sorvi_user_tags(db_, m)->size(), 2u);
  EXPECT_TRUE(list_sorvi_user_tags(db_, 404)->empty());

  // One NULL value fails the whole list; the row is not skipped.
  sql(fmt::format("INSERT INTO tags (media_id, tag_key, tag_value) VALUES ({}, 'sorvi_user', NULL)", m));
  Result<Tags> broken = list_sorvi_user_tags(db_, m);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().plain_text(), "Invalid column type Null at index: 1, name: tag_value");
}

TEST_F(UserTags, SuggestionsNewestFirstAndPrefixesMatchLiterally) {
  const std::int64_t m1 = add(photo("/1.jpg")), m2 = add(photo("/2.jpg"));
  // Order matters: "beach" on the second item comes after "Beach" on the first, so seven additions
  // give six suggestions, with the newer spelling in the newer place.
  for (auto [media, value] : std::vector<std::pair<std::int64_t, const char*>>{
           {m1, "Beach"}, {m1, "500 club"}, {m2, "Bedtime"}, {m1, "axb"}, {m2, "50% off"},
           {m2, "beach"}, {m1, "a\\b"}}) {
    ASSERT_TRUE(add_sorvi_user_tag(db_, media, value));
  }
  const auto suggest = [&](std::string_view prefix, std::int64_t limit = 24) {
    Result<Texts> values = list_sorvi_user_tag_suggestions(db_, prefix, limit);
    EXPECT_TRUE(values) << values.error().full_text();
    return values ? *values : Texts{};
  };
  EXPECT_EQ(suggest(""), (Texts{"a\\b", "beach", "50% off", "axb", "Bedtime", "500 club"}));
  EXPECT_EQ(suggest("  "), suggest(""));
  EXPECT_EQ(suggest(" BE"), (Texts{"beach", "Bedtime"}));
  // As a LIKE wildcard, % would also let in "500 club", and _ below would match "axb".
  EXPECT_EQ(suggest("50%"), (Texts{"50% off"}));
  EXPECT_EQ(suggest("a_b"), Texts{});
  EXPECT_EQ(suggest("a\\"), (Texts{"a\\b"}));
  EXPECT_EQ(suggest("", 1), (Texts{"a\\b"}));
  EXPECT_EQ(suggest("", -1).size(), 6u);
}

}  // namespace
}  // namespace sorvi::db
