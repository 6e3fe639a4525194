/*
 * Suggests country and city names already stored on media items, newest use first as judged by the
 * highest item id. Spellings that differ only in ASCII case or outer spaces fold into one
 * suggestion. Each function turns the typed prefix into an optional LIKE pattern and picks the
 * statement that has just the conditions it needs, because the parameter numbers shift with them.
 */
#include "core/db/place_suggestions.h"

#include "base/text.h"
#include "core/db_engine/like_pattern.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Result<std::vector<std::string>> list_place_country_suggestions(CatalogDb& db,
                                                                std::string_view prefix,
                                                                std::int64_t limit) {
  const std::optional<std::string> pattern = like_prefix_pattern(prefix);
  auto connection = db.lock();
  // Items 3 with " France" and 8 with "france" form one group, placed by id 8. MAX picks the
  // spelling that is last in byte order, here "france", not the newest one. The escape character
  // in the SQL is a single backslash and must be the one the pattern was escaped with.
  Result<Statement> select =
      pattern ? connection->query(
                    "SELECT MAX(TRIM(place_country)) AS v\nFROM media_items\n"
                    "WHERE place_country IS NOT NULL AND TRIM(place_country) != ''\n"
                    "AND LOWER(TRIM(place_country)) LIKE LOWER(?1) ESCAPE '\\'\n"
                    "GROUP BY LOWER(TRIM(place_country))\nORDER BY MAX(id) DESC\nLIMIT ?2",
                    *pattern, limit)
              : connection->query(
                    "SELECT MAX(TRIM(place_country)) AS v\nFROM media_items\n"
                    "WHERE place_country IS NOT NULL AND TRIM(place_country) != ''\n"
                    "GROUP BY LOWER(TRIM(place_country))\nORDER BY MAX(id) DESC\nLIMIT ?1",
                    limit);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, text_row);
}

Result<std::vector<std::string>> list_place_city_suggestions(CatalogDb& db, std::string_view prefix,
                                                             std::int64_t limit,
                                                             std::optional<std::string_view> country) {
  const std::optional<std::string> pattern = like_prefix_pattern(prefix);
  std::optional<std::string_view> in_country;
  // A blank country counts as no country, so the search then covers cities everywhere.
  if (country && !is_blank(*country)) in_country = trim(*country);
  auto connection = db.lock();
  Result<Statement> select = [&] {
    // The country must match whole, not by prefix, though case and outer spaces are ignored: "
    // ITALY " finds "Italy". Items without a country drop out.
    if (in_country && pattern) {
      return connection->query(
          "SELECT MAX(TRIM(mi.place_city)) AS v\nFROM media_items mi\n"
          "WHERE mi.place_city IS NOT NULL AND TRIM(mi.place_city) != ''\n"
          "AND mi.place_country IS NOT NULL AND TRIM(mi.place_country) != ''\n"
          "AND LOWER(TRIM(mi.place_country)) = LOWER(TRIM(?1))\n"
          "AND LOWER(TRIM(mi.place_city)) LIKE LOWER(?2) ESCAPE '\\'\n"
          "GROUP BY LOWER(TRIM(mi.place_city))\nORDER BY MAX(mi.id) DESC\nLIMIT ?3",
          *in_country, *pattern, limit);
    }
    if (in_country) {
      return connection->query(
          "SELECT MAX(TRIM(mi.place_city)) AS v\nFROM media_items mi\n"
          "WHERE mi.place_city IS NOT NULL AND TRIM(mi.place_city) != ''\n"
          "AND mi.place_country IS NOT NULL AND TRIM(mi.place_country) != ''\n"
          "AND LOWER(TRIM(mi.place_country)) = LOWER(TRIM(?1))\n"
          "GROUP BY LOWER(TRIM(mi.place_city))\nORDER BY MAX(mi.id) DESC\nLIMIT ?2",
          *in_country, limit);
    }
    // With no country given, cities of the same name in different countries fold into one
    // suggestion.
    if (pattern) {
      return connection->query(
          "SELECT MAX(TRIM(place_city)) AS v\nFROM media_items\n"
          "WHERE place_city IS NOT NULL AND TRIM(place_city) != ''\n"
          "AND LOWER(TRIM(place_city)) LIKE LOWER(?1) ESCAPE '\\'\n"
          "GROUP BY LOWER(TRIM(place_city))\nORDER BY MAX(id) DESC\nLIMIT ?2",
          *pattern, limit);
    }
    // With neither condition the limit is the sole parameter, hence ?1 here against ?3 when both
    // are present.
    return connection->query(
        "SELECT MAX(TRIM(place_city)) AS v\nFROM media_items\n"
        "WHERE place_city IS NOT NULL AND TRIM(place_city) != ''\n"
        "GROUP BY LOWER(TRIM(place_city))\nORDER BY MAX(id) DESC\nLIMIT ?1",
        limit);
  }();
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, text_row);
}

}  // namespace sorvi::db
