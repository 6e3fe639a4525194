#include "commands/place_commands.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "base/text.h"
#include "commands/catalog_access.h"
#include "core/db/geocode_cache.h"
#include "core/db/place_suggestions.h"
#include "core/db/settings.h"
#include "core/places/geocoder.h"
#include "core/places/place_keys.h"

namespace sorvi::commands {

namespace {

constexpr std::int64_t kDefaultPlaceSuggestions = 40;
constexpr std::int64_t kMaxPlaceSuggestions = 200;

std::int64_t suggestion_count(std::optional<std::int64_t> limit) {
  return limit ? std::clamp<std::int64_t>(*limit, 1, kMaxPlaceSuggestions)
               : kDefaultPlaceSuggestions;
}

// One label of a resolve call and what is known of it so far.
struct PlaceLabel {
  std::string label;  // trimmed
  std::string key;    // its place-cache key
  std::optional<places::Coordinates> found;
};

// The labels to resolve: trimmed, blanks and repeats of a trimmed text dropped, in
// their first order.
std::vector<PlaceLabel> place_labels(const std::vector<std::string>& labels) {
  std::vector<PlaceLabel> wanted;
  for (const std::string& text : labels) {
    const std::string_view label = trim(text);
    if (label.empty()) continue;
    if (std::ranges::any_of(wanted, [&](const PlaceLabel& w) { return w.label == label; })) {
      continue;
    }
    wanted.push_back({.label = std::string(label), .key = places::normalize_place_key(label)});
  }
  return wanted;
}

// Fills in what the place cache knows and tells whether online look-ups are allowed.
// A cache read that fails counts as a miss.
bool read_cached_places(db::CatalogDb& db, std::vector<PlaceLabel>& wanted) {
  for (PlaceLabel& place : wanted) {
    Result<std::optional<std::pair<double, double>>> cached = db::get_place_geocode(db, place.key);
    if (cached && *cached) place.found = places::Coordinates{(*cached)->first, (*cached)->second};
  }
  return db::load_settings(db).place_names_online_lookup;
}

// Asks the geocoding service for each key the cache lacks, once per key however many
// labels share it, and stores each hit in the cache. The catalogue lock is taken only
// to store a hit: a look-up waits its turn at the process-wide pace of the service,
// more than a second each, and other commands must not wait with it.
void look_up_missing_places(const AppState& state, std::vector<PlaceLabel>& wanted) {
  std::optional<places::Geocoder> geocoder;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const PlaceLabel& place = wanted[i];
    if (place.found) continue;
    const bool asked_before = std::ranges::any_of(
        wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(i),
        [&](const PlaceLabel& earlier) { return earlier.key == place.key; });
    if (asked_before) continue;

    if (!geocoder) geocoder.emplace(places::geocoder_options_from_environment());
    Result<std::optional<places::Coordinates>> answer = geocoder->nominatim_search(place.label);
    if (!answer) {
      fmt::print(stderr, "[resolve_place_coordinates] {}: {}\n", place.label,
                 answer.error().full_text());
      continue;
    }
    // An unknown place is not cached, so that it is asked again next time.
    if (!*answer) continue;
    const places::Coordinates coordinates = **answer;
    // The cache only saves later look-ups: a store that fails, or a lock poisoned
    // meanwhile, still gives this call its answer.
    (void)with_catalog(state, [&](db::CatalogDb& db) {
      return db::put_place_geocode(db, place.key, coordinates.lat, coordinates.lon);
    });
    for (PlaceLabel& same : wanted) {
      if (same.key == place.key) same.found = coordinates;
    }
  }
}

}  // namespace

Result<std::vector<PlaceCoordinate>> resolve_place_coordinates(const AppState& state,
                                                               std::vector<std::string> labels) {
  std::vector<PlaceLabel> wanted = place_labels(labels);
  Result<bool> online = with_catalog(
      state, [&](db::CatalogDb& db) -> Result<bool> { return read_cached_places(db, wanted); });
  if (!online) return fail(std::move(online.error()));
  if (*online) look_up_missing_places(state, wanted);

  std::vector<PlaceCoordinate> resolved;
  for (const PlaceLabel& place : wanted) {
    if (place.found) resolved.push_back({place.label, place.found->lat, place.found->lon});
  }
  return resolved;
}

Result<std::vector<std::string>> list_place_country_suggestions_cmd(
    const AppState& state, std::string prefix, std::optional<std::int64_t> limit) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_place_country_suggestions(db, prefix, suggestion_count(limit));
  });
}

Result<std::vector<std::string>> list_place_city_suggestions_cmd(const AppState& state,
                                                                 std::string prefix,
                                                                 std::optional<std::string> country,
                                                                 std::optional<std::int64_t> limit) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_place_city_suggestions(db, prefix, suggestion_count(limit), country);
  });
}

}  // namespace sorvi::commands
