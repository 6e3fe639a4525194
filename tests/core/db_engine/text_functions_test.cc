#include "core/db_engine/text_functions.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace sorvi::db {
namespace {

Connection open_memory() {
  Result<Connection> connection = Connection::open(":memory:");
  EXPECT_TRUE(connection);
  EXPECT_TRUE(register_text_functions(*connection));
  return std::move(*connection);
}

// The first column of the one row of `sql` with `values` bound: "NULL", the integer, or
// "!" and the error.
std::string answer(Connection& c, const std::string& sql, const std::vector<std::optional<std::string>>& values) {
  Result<Statement> statement = c.prepare(sql);
  if (!statement) return "!" + statement.error().plain_text();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (Status bound = statement->bind(static_cast<int>(i) + 1, values[i]); !bound) return "!bind";
  }
  Result<bool> row = statement->step();
  if (!row) return "!" + row.error().plain_text();
  if (statement->column_type(0) == Statement::Type::kNull) return "NULL";
  return std::to_string(*statement->column_int(0));
}

// The function decides as SQL's LIKE does, on every pair of a set of patterns and
// texts chosen where a quicker test could go wrong: case, wildcards, characters of
// several bytes, a decoding of bad bytes, a NUL inside a text.
TEST(TextsLike, MatchesEachTextAsLikeDoes) {
  Connection c = open_memory();
  const std::string nul_inside("ab\0cd", 5);
  const std::vector<std::string> patterns = {
      "%IMG_12%", "%img_12%", "%beach%", "%BEACH%", "%1_0%", "%Bea%Day%", "%%", "%",
      "%_%", "%__%", "%ä%", "%Ä%", "%i_ti%", "%\xEF\xBF\xBD%", "%a\xC3%", "%\"x\"%",
      "%'%", "IMG%", "%JPG", "%cd%", "%a%b%c%", "%_\xC3\xA4_%", "%2%1%", "%c%b%a%",
  };
  const std::vector<std::optional<std::string>> texts = {
      "IMG_1234.JPG", "img-12.jpg", "Beach_Day.JPG", "sunny beach\nhiking", "100%.jpg",
      "Äiti ja isä.jpg", "äiti", "i\xC3\xA4ti", "x\xC0\x80y", "x\xEF\xBF\xBDy", "a\xC3",
      "say \"x\"", "it's", "", nul_inside, std::nullopt, "abc", "IMG", "xäy", "IMG_9999.JPG", "21",
  };
  for (const std::string& pattern : patterns) {
    for (const std::optional<std::string>& text : texts) {
      SCOPED_TRACE(fmt::format("{} / {}", pattern, text.value_or("NULL")));
      const std::string like = answer(c, "SELECT COALESCE(?2 LIKE ?1, 0)", {pattern, text});
      EXPECT_EQ(answer(c, fmt::format("SELECT {}(?1, ?2)", kTextsLikeFunction), {pattern, text}),
                like);
    }
  }
}

TEST(TextsLike, HoldsWhenAnyTextMatches) {
  Connection c = open_memory();
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> values;  // the pattern, then the texts
    const char* expected;
  };
  const Case cases[] = {
      {"the last text", {"%sauna%", "IMG_1.JPG", std::nullopt, "lake\nSauna"}, "1"},
      {"none of them", {"%sauna%", "IMG_1.JPG", std::nullopt, "lake"}, "0"},
      {"only NULL texts", {"%", std::nullopt, std::nullopt, std::nullopt}, "0"},
      {"no pattern", {std::nullopt, "a", "b", "c"}, "NULL"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(answer(c, fmt::format("SELECT {}(?1, ?2, ?3, ?4)", kTextsLikeFunction), k.values),
              k.expected);
  }
  // One statement over many rows keeps its pattern and answers each row alike.
  EXPECT_EQ(answer(c,
                   fmt::format("WITH t(x) AS (VALUES ('a1'), ('b2'), ('A3'), (NULL), ('za')) "
                               "SELECT SUM({}(?1, x)) FROM t",
                               kTextsLikeFunction),
                {"a_"}),
            "2");
}

// A pattern longer than LIKE accepts fails the statement as LIKE does.
TEST(TextsLike, RefusesAPatternLikeRefuses) {
  Connection c = open_memory();
  const std::string long_pattern(60000, 'a');
  const std::string like = answer(c, "SELECT 'a' LIKE ?1", {long_pattern});
  ASSERT_EQ(like.front(), '!');
  EXPECT_EQ(answer(c, fmt::format("SELECT {}(?1, 'a')", kTextsLikeFunction), {long_pattern}), like);
}

}  // namespace
}  // namespace sorvi::db
