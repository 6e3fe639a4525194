#pragma once
// How long the browser may keep a file of the page. The build names the scripts, styles
// and pictures under /assets/ by their content ("index-CjONyl99.js"): such a name never
// stands for other bytes, so the browser keeps them for good and compiles the scripts
// from its own cache at the next start instead of loading and parsing them again. The
// window keeps its port between launches, so its cache outlives the program. Every
// other file (index.html first, which names the assets of this build) is asked for again
// at each load.

#include <string_view>

namespace sorvi::platform {

inline constexpr std::string_view kKeptForGood = "max-age=31536000, immutable";
inline constexpr std::string_view kAskedAgain = "no-cache";

// The Cache-Control value for the page's file at `asset_path` (the path of the file
// answered, not the one asked for: an unknown path is answered with index.html).
std::string_view page_cache_control(std::string_view asset_path);

}  // namespace sorvi::platform
