#include "core/video/recording_time.h"

#include <gtest/gtest.h>

namespace sorvi::video {
namespace {

using Text = std::optional<std::string_view>;

TEST(RecordingTime, ThePhonesLocalTimeFirstThenTheContainersUtcTime) {
  struct Case {
    const char* name;
    Text quicktime;
    Text creation;
    std::optional<std::string> recorded;
  };
  const Case cases[] = {
      {"a phone's local time, its offset left aside", "2021-08-14T09:30:15+0200",
       "2021-08-14T07:30:15.000000Z", "2021-08-14T09:30:15+00:00"},
      {"an offset with a colon, west of UTC", "2021-08-14T23:30:15-05:00", std::nullopt,
       "2021-08-14T23:30:15+00:00"},
      {"an offset of hours alone", "2021-08-14T09:30:15+02", std::nullopt,
       "2021-08-14T09:30:15+00:00"},
      {"the container's UTC time", std::nullopt, "2021-08-14T07:30:15.000000Z",
       "2021-08-14T07:30:15+00:00"},
      {"a UTC time written with an offset", std::nullopt, "2021-08-14T09:30:15+02:00",
       "2021-08-14T07:30:15+00:00"},
      {"no zone, a blank for the T", std::nullopt, "2021-08-14 07:30:15",
       "2021-08-14T07:30:15+00:00"},
      {"an unreadable local time gives way", "yesterday", "2021-08-14T07:30:15Z",
       "2021-08-14T07:30:15+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recording_time_text(c.quicktime, c.creation), c.recorded);
  }
}

TEST(RecordingTime, TextsThatAreNoTimeGiveNone) {
  for (const char* text : {"", "2021-08-14", "2021-13-14T07:30:15Z", "2021-08-14T07:30:15.Z",
                           "2021-08-14T07:30:15+2:00", "2021-08-14T07:30:15+0260",
                           "2021-08-14T07:30:15 UTC", "1969-12-31T23:59:59Z"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(recording_time_text(text, std::nullopt), std::nullopt);
    EXPECT_EQ(recording_time_text(std::nullopt, text), std::nullopt);
  }
  EXPECT_EQ(recording_time_text(std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace sorvi::video
