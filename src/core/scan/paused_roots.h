#pragma once
// Library folders the user paused: the file watcher leaves changes under them alone.
// Pure; safe from any thread.

#include <span>
#include <string>
#include <string_view>

namespace sorvi::scan {

// True when `path` is one of the paused folders or lies below one. Entries are trimmed
// of white space first and blank ones cover nothing; the test respects separators, so a
// paused "/photos/trip" covers "/photos/trip/a.jpg" but not "/photos/trip2/a.jpg".
bool is_under_paused_root(std::span<const std::string> paused, std::string_view path);

// True when `path` is `folder` or lies below it, at a separator; trailing separators
// of `folder` do not count.
bool folder_covers(std::string_view folder, std::string_view path);

}  // namespace sorvi::scan
