#pragma once
// The capture kind that indexing gives a picture without any AI: "screenshot",
// "camera" or "unknown", from the software that wrote the file, the picture's shape and
// whether a camera model is known. Pure; safe from any thread.
//
// 1. The lower-cased software text contains "screenshot", "snipping", "screen
//    capture", "screencapture" or "snip & sketch" → "screenshot".
// 2. Both sides known and above 0, long side / short side within [2.05, 2.4] (a
//    phone screen), no camera model (or a blank one), and a software text of at most
//    3 bytes after lower-casing → "screenshot".
// 3. A camera model that is not blank → "camera".
// 4. Otherwise → "unknown".

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvi::media {

// The returned view points to a constant and never dangles.
std::string_view classify_capture_kind(std::optional<std::string_view> software,
                                       std::optional<std::int64_t> width,
                                       std::optional<std::int64_t> height,
                                       std::optional<std::string_view> camera_model);

}  // namespace sorvi::media
