#include "core/analysis/day_number.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {
namespace {

// The day number of what SQLite's own date() gives of `text`.
std::int32_t date_day(db::Connection& connection, std::string_view text) {
  Result<db::Statement> statement = connection.query("SELECT date(?1)", std::string(text));
  EXPECT_TRUE(statement && *statement->step());
  if (statement->column_type(0) == db::Statement::Type::kNull) return 0;
  return day_number(statement->column_bytes(0));
}

// Whatever shape a time text has, a day read here is the day date() gives; texts of the
// catalogue's own shapes are read here, the rest left to date().
TEST(PlainTimeDayNumber, GivesDatesDayOrNone) {
  Result<db::Connection> connection = db::Connection::open(":memory:");
  ASSERT_TRUE(connection) << connection.error().full_text();
  const struct {
    std::string_view text;
    bool read_here;
  } cases[] = {
      {"2024-05-17", true},
      {"2024-05-17T10:20:30+00:00", true},
      {"2024-05-17 10:20", true},
      {"2024-05-17T10:20:30.123456Z", true},
      {"2024-05-17T10:20:30z", true},
      {"2024-05-17T", true},
      {"2024-05-17   ", true},
      {"2024-05-17T10:20:30  ", true},
      // Offsets move the day to UTC's, across a month and a year, in a leap year.
      {"2024-05-17T23:30:00-05:00", true},
      {"2024-03-01T01:00:00+05:00", true},
      {"2023-03-01T01:00:00+05:00", true},
      {"2024-12-31T22:00:00-02:00", true},
      {"2025-01-01T00:00:00+00:01", true},
      {"2024-02-29T12:00:00+14:00", true},
      {"2000-02-29", true},
      // date() rolls these over, refuses them, or reads shapes read only there.
      {"2023-02-29", false},
      {"2024-04-31T10:00:00", false},
      {"2024-13-01", false},
      {"2024-00-10", false},
      {"2024-05-00", false},
      {"2024-05-17T24:00:00", false},
      {"2024-05-17T10:60", false},
      {"2024-05-17T10:20:60", false},
      {"2024-05-17T10:20:30.", false},
      {"2024-05-17T10:20:30+15:00", false},
      {"2024-05-17T10:20:30+0200", false},
      {"2024-05-17T10:20:30 +02:00", false},
      {"2024-05-17t10:20:30", false},
      {"2024-05-17TT10:20", false},
      {"2024-05-17\t", false},
      {"2024-05-17x", false},
      {"2024-5-17", false},
      {"20240517", false},
      {"2460000.5", false},
      {"0000-01-01T00:00:00+01:00", false},
      {"9999-12-31T23:00:00-02:00", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const std::optional<std::int32_t> day = plain_time_day_number(c.text);
    EXPECT_EQ(day.has_value(), c.read_here);
    if (day) {
      EXPECT_EQ(*day, date_day(*connection, c.text));
    }
  }
}

}  // namespace
}  // namespace sorvi::analysis
