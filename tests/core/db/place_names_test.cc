// Place suggestions and the reverse-geocode cache.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/geocode_cache.h"
#include "core/db/place_suggestions.h"

namespace sorvi::db {
namespace {

using testing::photo;
using Texts = std::vector<std::string>;

class PlaceNames : public testing::CatalogTest {
 protected:
  // Adds one photo with the given place. Each call takes a new number for its path, so the unique
  // file_path is not violated, and the order of the calls is the order of the rows, on which the
  // suggestions' order depends.
  void place(std::optional<std::string> country, std::optional<std::string> city) {
    MediaItem item = photo(fmt::format("/{}.jpg", ++count_));
    item.place_country = std::move(country);
    item.place_city = std::move(city);
    add(item);
  }
  int count_ = 0;
};

TEST_F(PlaceNames, ReverseCacheKeepsBlankPartsApartFromMissingKeys) {
  EXPECT_EQ(*get_reverse_geocode(db_, "45.5,7.2"), std::nullopt);
  ASSERT_TRUE(put_reverse_geocode(db_, "45.5,7.2", std::nullopt, " Nice "));
  using Place = std::pair<std::optional<std::string>, std::optional<std::string>>;
  // The outer optional tells whether the key is cached, the inner ones which parts are known. The
  // blanks around Nice are gone on reading.
  EXPECT_EQ(*get_reverse_geocode(db_, "45.5,7.2"), (Place{std::nullopt, "Nice"}));
  ASSERT_TRUE(put_reverse_geocode(db_, "45.5,7.2", " ", std::nullopt));
  // A place with neither part is still a cached answer, unlike the missing key at the start.
  EXPECT_EQ(*get_reverse_geocode(db_, "45.5,7.2"), (Place{std::nullopt, std::nullopt}));
  // The second put replaced the first, so there is one row. Its country is the blank as given and
  // its city an empty text, making "1" and a space; a NULL in either would make the whole text
  // NULL.
  EXPECT_EQ(scalar("SELECT COUNT(*) || country || city FROM reverse_geocode_cache"), "1 ");
}

TEST_F(PlaceNames, SuggestionsGroupSpellingsAndFollowTheNewestRow) {
  place("France", "nice");
  place("Spain", "Seville");
  place("FRANCE ", "NICE ");
  place(" france", "Nice");
  place("Peru", "100%_town");
  place("Perú", "Lima");
  place(std::nullopt, "Nowhere");
  place("  ", "Blank");
  const auto countries = [&](std::string_view prefix) {
    return *list_place_country_suggestions(db_, prefix, 40);
  };
  const auto cities = [&](std::string_view prefix, std::optional<std::string_view> country) {
    return *list_place_city_suggestions(db_, prefix, 40, country);
  };
  // Greatest spelling by byte order ("france" > "FRANCE" > "France"), placed by row 4.
  EXPECT_EQ(countries(""), (Texts{"Perú", "Peru", "france", "Spain"}));
  // The prefix is trimmed and its case ignored. In the next check "_" is an ordinary character:
  // taken as a LIKE wildcard, "fr_" would find france.
  EXPECT_EQ(countries(" PER "), (Texts{"Perú", "Peru"}));
  EXPECT_EQ(countries("fr_"), Texts{});
  EXPECT_EQ(*list_place_country_suggestions(db_, "", 1), Texts{"Perú"});

  // Newest row first: rows 8, 7, 6, 5, 4 and 2. Cities are offered even where the country is blank
  // or missing, unless a country is asked for.
  EXPECT_EQ(cities("", std::nullopt),
            (Texts{"Blank", "Nowhere", "Lima", "100%_town", "nice", "Seville"}));
  // A blank country counts as none given, not as a country that matches nothing.
  EXPECT_EQ(cities("", "  "), cities("", std::nullopt));
  EXPECT_EQ(cities("", " FRANCE"), Texts{"nice"});
  EXPECT_EQ(cities("100%_", std::nullopt), Texts{"100%_town"});
  EXPECT_EQ(cities("100%x", std::nullopt), Texts{});
  EXPECT_EQ(cities("n", "france"), Texts{"nice"});
  EXPECT_EQ(cities("s", "france"), Texts{});
}

}  // namespace
}  // namespace sorvi::db
