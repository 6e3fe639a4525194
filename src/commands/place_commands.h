#pragma once
// Place coordinates and name suggestions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "records/organise_records.h"

namespace sorvi::commands {

// The positions of the labels that could be resolved, in input order: each label
// trimmed, blanks and repeats dropped; from the place cache, else (when the settings
// allow online look-ups) from the geocoding service, whose hits are cached. Labels the
// service does not know, or whose look-up fails (logged to standard error), are left
// out. The catalogue lock is held for the cache and the settings, never while a
// look-up waits on the network. Fails only with the lock's text.
Result<std::vector<PlaceCoordinate>> resolve_place_coordinates(const AppState& state,
                                                               std::vector<std::string> labels);

// Country names of the library starting with the prefix (db/place_suggestions.h); at
// most `limit` (absent: 40; held to 1..200).
Result<std::vector<std::string>> list_place_country_suggestions_cmd(
    const AppState& state, std::string prefix, std::optional<std::int64_t> limit);

// The same for city names, of the country when one is given and not blank.
Result<std::vector<std::string>> list_place_city_suggestions_cmd(const AppState& state,
                                                                 std::string prefix,
                                                                 std::optional<std::string> country,
                                                                 std::optional<std::int64_t> limit);

}  // namespace sorvi::commands
