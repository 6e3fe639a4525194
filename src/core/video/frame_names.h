#pragma once
// The names of the frame files taken from a video, inside the caller's folder:
//   first frame         {stem}_first.jpg
//   frame at a time     {stem}_at_{milliseconds}ms.jpg
//   filmstrip           {stem}_0001.jpg, {stem}_0002.jpg, ... (more digits past 9999)
//
// The stem is the URL-safe base64 (no padding) of the video path's text (invalid UTF-8
// replaced by U+FFFD), so one stem belongs to one path. A path so long that a name
// would pass 255 bytes (from about 168 bytes of path on) uses "sha256~" and the 64
// hexadecimal digits of the SHA-256 of its text instead; "~" is not in the base64
// alphabet, so the two forms never meet.
//
// Pure functions; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvi::video {

std::string frame_name_stem(const std::filesystem::path& video);

// The first frame's name: the stem and "_first.jpg".
std::string first_frame_name(const std::filesystem::path& video);

// The requested time in whole milliseconds: seconds × 1000 rounded half away from
// zero; NaN gives 0; beyond the 64-bit range gives its nearest end.
std::int64_t frame_time_millis(double seconds);

// True when `name` is a filmstrip frame of `stem`: the stem, "_", four or more digits
// and ".jpg". Another video's stem that merely begins with this one never matches.
bool is_filmstrip_frame_of(std::string_view name, std::string_view stem);

}  // namespace sorvi::video
