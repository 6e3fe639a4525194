#pragma once
// Capture days as numbers (20240517 for 2024-05-17), from the day texts SQLite's date()
// gives and from the time texts the catalogue keeps. Internal to sorvi::analysis.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvi::analysis {

// "2024-05-17" as 20240517; 0 for none or anything else.
std::int32_t day_number(std::optional<std::string_view> day);

// The day number of what SQLite's date() gives of `text`, for a text of the shapes the
// catalogue writes: "YYYY-MM-DD", then perhaps "T" or a blank and "HH:MM", ":SS", a
// fraction of a second, "Z" or an offset "+HH:MM" (the day is then UTC's, as date()
// counts it), and trailing blanks. None for any other text, an impossible date or time
// among them (date() rolls "02-30" over into March): only date() itself tells its day.
// Reading the day here costs a tenth of what calling date() on a row costs.
std::optional<std::int32_t> plain_time_day_number(std::string_view text);

}  // namespace sorvi::analysis
