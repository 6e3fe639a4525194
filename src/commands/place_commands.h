#pragma once
// Place coordinates and name suggestions.
//
// Handlers not built yet answer "not implemented: NAME" (see pending_command.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "records/organise_records.h"

namespace sorvi::commands {

// The positions of the labels that could be resolved.
Result<std::vector<PlaceCoordinate>> resolve_place_coordinates(const AppState& state,
                                                               std::vector<std::string> labels);

// Country names starting with the prefix.
Result<std::vector<std::string>> list_place_country_suggestions_cmd(
    const AppState& state, std::string prefix, std::optional<std::int64_t> limit);

// City names starting with the prefix.
Result<std::vector<std::string>> list_place_city_suggestions_cmd(const AppState& state,
                                                                 std::string prefix,
                                                                 std::optional<std::string> country,
                                                                 std::optional<std::int64_t> limit);

}  // namespace sorvi::commands
