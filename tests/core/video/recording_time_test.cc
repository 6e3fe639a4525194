/*
 * Checks how a video's recording time is chosen from two optional texts, the phone's local time
 * and the container's creation time. The local time is used first and keeps its own clock reading;
 * the container's time is converted to this machine's zone. A text that cannot be read, or that
 * lies too far ahead of the given present, gives way to the other, and with neither left there is
 * no result. Since the zone matters, each test that reads a time sets one first.
 */
#include "core/video/recording_time.h"

#include <gtest/gtest.h>

#include "testing/time_zone.h"

namespace sorvi::video {
namespace {

using Text = std::optional<std::string_view>;
using sorvi::testing::kHelsinkiZone;
using sorvi::testing::kNewYorkZone;
using sorvi::testing::TimeZone;

// Handed in as the present, so the verdict on times ahead does not change with the day the tests
// run.
constexpr std::int64_t kNow = 1714558830;  // 2024-05-01T10:20:30Z

TEST(RecordingTime, ThePhonesLocalTimeFirstThenTheContainersTimeOnThisMachinesClock) {
  struct Case {
    const char* name;
    const char* zone;
    Text quicktime;
    Text creation;
    std::optional<std::string> recorded;
  };
  // The +00:00 in each expected text is fixed and tells nothing of the zone: the digits before it
  // are a wall clock. In the first case the phone's 09:30:15 stays, though that instant is
  // 03:30:15 in New York. A container's 07:30:15Z becomes 10:30:15 in Helsinki's summer, three
  // hours ahead of UTC, and in winter 22:30:15Z becomes 00:30:15 of the next day, two hours ahead.
  const Case cases[] = {
      {"a phone's local time, its offset left aside", kNewYorkZone, "2021-08-14T09:30:15+0200",
       "2021-08-14T07:30:15.000000Z", "2021-08-14T09:30:15+00:00"},
      {"an offset with a colon, west of UTC", kHelsinkiZone, "2021-08-14T23:30:15-05:00",
       std::nullopt, "2021-08-14T23:30:15+00:00"},
      {"an offset of hours alone", kHelsinkiZone, "2021-08-14T09:30:15+02", std::nullopt,
       "2021-08-14T09:30:15+00:00"},
      {"UTC in a summer east of it", kHelsinkiZone, std::nullopt, "2021-08-14T07:30:15.000000Z",
       "2021-08-14T10:30:15+00:00"},
      {"late evening in UTC is the next day's night east of it", kHelsinkiZone, std::nullopt,
       "2021-08-14T22:30:15Z", "2021-08-15T01:30:15+00:00"},
      {"in winter the clock is an hour nearer", kHelsinkiZone, std::nullopt,
       "2021-01-14T22:30:15Z", "2021-01-15T00:30:15+00:00"},
      {"after midnight in UTC is the evening before west of it", kNewYorkZone, std::nullopt,
       "2021-08-15T02:30:15Z", "2021-08-14T22:30:15+00:00"},
      {"a UTC time written with an offset", kNewYorkZone, std::nullopt,
       "2021-08-14T09:30:15+02:00", "2021-08-14T03:30:15+00:00"},
      {"no zone, a blank for the T", "UTC0", std::nullopt, "2021-08-14 07:30:15",
       "2021-08-14T07:30:15+00:00"},
      {"an unreadable local time gives way", "UTC0", "yesterday", "2021-08-14T07:30:15Z",
       "2021-08-14T07:30:15+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be in force before the call and until it returns, as the container's time is converted
    // by it.
    const TimeZone zone(c.zone);
    EXPECT_EQ(recording_time_text(c.quicktime, c.creation, kNow), c.recorded);
  }
}

// Videos whose container said 2035 to 2038 were dated then.
TEST(RecordingTime, ATimeMoreThanADayAheadIsNotBelieved) {
  // With the machine on UTC, a container's time keeps its digits, so these cases turn on the limit
  // alone.
  const TimeZone zone("UTC0");
  struct Case {
    const char* name;
    Text quicktime;
    Text creation;
    std::optional<std::string> recorded;
  };
  // The limit is kNow plus a day, 2024-05-02T10:20:30Z: 10:20:00 passes and 10:20:31 does not. In
  // the last case 12:20:00+0200 is the instant 10:20:00Z and passes; judged by its digits it would
  // be almost two hours too late.
  const Case cases[] = {
      {"a local time years ahead gives way to the container's",
       "2036-02-07T06:28:15+0100", "2024-04-30T08:00:00Z", "2024-04-30T08:00:00+00:00"},
      {"both ahead: none", "2037-01-01T00:00:00+0000", "2038-01-19T03:14:07Z", std::nullopt},
      {"within the day ahead, as a clock set a little fast",
       std::nullopt, "2024-05-02T10:20:00Z", "2024-05-02T10:20:00+00:00"},
      {"just past the day ahead", std::nullopt, "2024-05-02T10:20:31Z", std::nullopt},
      {"a local time judged by its instant: ahead of UTC by its offset", "2024-05-02T12:20:00+0200",
       std::nullopt, "2024-05-02T12:20:00+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recording_time_text(c.quicktime, c.creation, kNow), c.recorded);
  }
}

TEST(RecordingTime, TextsThatAreNoTimeGiveNone) {
  const TimeZone zone("UTC0");
  // Among these are a month 13, a fraction point without digits, an offset with a one-digit hour,
  // one with 60 minutes, and a time one second before 1970.
  for (const char* text : {"", "2021-08-14", "2021-13-14T07:30:15Z", "2021-08-14T07:30:15.Z",
                           "2021-08-14T07:30:15+2:00", "2021-08-14T07:30:15+0260",
                           "2021-08-14T07:30:15 UTC", "1969-12-31T23:59:59Z"}) {
    SCOPED_TRACE(text);
    // Each text is tried in both places, since a rule kept for one source alone would let it
    // through by the other.
    EXPECT_EQ(recording_time_text(text, std::nullopt, kNow), std::nullopt);
    EXPECT_EQ(recording_time_text(std::nullopt, text, kNow), std::nullopt);
  }
  EXPECT_EQ(recording_time_text(std::nullopt, std::nullopt, kNow), std::nullopt);
}

}  // namespace
}  // namespace sorvi::video
