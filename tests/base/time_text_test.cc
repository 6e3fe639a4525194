/*
 * Checks the conversions between Unix seconds and date texts: RFC 3339 both ways, then formatting
 * by pattern in local time and UTC. Most cases share the instant 1714558830, which is 2024-05-01
 * 10:20:30 UTC.
 */
#include "base/time_text.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace sorvi {
namespace {

TEST(TimeText, Rfc3339RoundTripsWholeSeconds) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00+00:00"},
      {1714558830, "2024-05-01T10:20:30+00:00"},
      {951782400, "2000-02-29T00:00:00+00:00"},
      {-1, "1969-12-31T23:59:59+00:00"},
      {4102444799, "2099-12-31T23:59:59+00:00"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(rfc3339_utc(seconds), text);
    EXPECT_EQ(parse_rfc3339(text), seconds);
  }
}

TEST(TimeText, ReadsOffsetsFractionsAndBlankSeparators) {
  // The offset is subtracted: 12:20:30 at +02:00 is 10:20:30 UTC. A fraction is cut, not rounded,
  // so .999 stays in second 30.
  EXPECT_EQ(parse_rfc3339("2024-05-01T12:20:30+02:00"), 1714558830);
  EXPECT_EQ(parse_rfc3339("2024-05-01T10:20:30Z"), 1714558830);
  EXPECT_EQ(parse_rfc3339("2024-05-01 10:20:30.999Z"), 1714558830);
  EXPECT_EQ(parse_rfc3339("2024-05-01T05:20:30-05:00"), 1714558830);
  // A time without an offset names no instant and is refused, as is an offset without its colon.
  for (const char* bad : {"", "2024-05-01", "2024-05-01T10:20:30", "2024-13-01T00:00:00Z",
                          "2024-05-01T10:20:30+0200", "2024-05-01T10:20:30Zx"}) {
    EXPECT_EQ(parse_rfc3339(bad), std::nullopt) << bad;
  }
}

TEST(TimeText, LocalAndUtcFormatting) {
  // Local time depends on the zone, so it is fixed here; tzset makes the C library read the
  // variable again.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(local_time_text("%Y-%m-%d %H:%M:%S", 1714558830), "2024-05-01 10:20:30");
  EXPECT_EQ(utc_time_text("%Y%m%d_%H%M%S", 1714558830), "20240501_102030");
  EXPECT_GT(unix_now(), 1700000000);
}

}  // namespace
}  // namespace sorvi
