#include "commands/place_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::vector<PlaceCoordinate>> resolve_place_coordinates(const AppState& state,
                                                               std::vector<std::string>) {
  return not_implemented_on_catalog(state, "resolve_place_coordinates");
}

Result<std::vector<std::string>> list_place_country_suggestions_cmd(const AppState& state,
                                                                    std::string,
                                                                    std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "list_place_country_suggestions_cmd");
}

Result<std::vector<std::string>> list_place_city_suggestions_cmd(const AppState& state, std::string,
                                                                 std::optional<std::string>,
                                                                 std::optional<std::int64_t>) {
  return not_implemented_on_catalog(state, "list_place_city_suggestions_cmd");
}

}  // namespace sorvi::commands
