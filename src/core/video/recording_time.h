#pragma once
// When a video was recorded, from the time tags of its container, in the catalogue's
// form of a capture time ("2021-08-14T09:30:15+00:00"). Pure; safe from any thread.
//
// Phones write QuickTime's "com.apple.quicktime.creationdate" as the local time of the
// recording with its offset ("2021-08-14T09:30:15+0200"): that local time is taken as
// written, offset left aside, just as a photo's EXIF capture time is the camera's
// clock, so that the photos and videos of one moment fall on the same day and in the
// same order. Without it, "creation_time", which the container keeps in UTC
// ("2021-08-14T07:30:15.000000Z") and which is all most phones other than Apple's
// write, is turned into the wall-clock time of this machine's time zone at that
// instant (local_wall_seconds): the zone the phone's photos were most likely taken in,
// so a phone's videos sit beside its photos rather than hours away.
//
// A time is "YYYY-MM-DD", "T" or a blank, "HH:MM:SS", an optional fraction (dropped),
// then "Z", an offset (+HH:MM, +HHMM or +HH) or nothing (a time without a zone is taken
// as it stands). A text that is no such time, a time before 1970 (a camera whose
// clock was never set), or one whose instant lies more than a day after `now` (a clock
// set years ahead; a day leaves room for any time zone) is not believed: the next tag
// is tried, and without one the video has no recording time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvi::video {

// `now` is the present instant in seconds since 1970 (unix_now()).
std::optional<std::string> recording_time_text(
    std::optional<std::string_view> quicktime_creationdate,
    std::optional<std::string_view> creation_time, std::int64_t now);

}  // namespace sorvi::video
