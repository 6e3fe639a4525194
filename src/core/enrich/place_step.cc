#include <fmt/format.h>

#include <cstdio>

#include "base/text.h"
#include "core/analysis/place_label.h"
#include "core/db/geocode_cache.h"
#include "core/db/media_store.h"
#include "core/enrich/enrichment_steps.h"
#include "core/places/place_keys.h"

namespace sorvi::enrich {

PlaceStep::PlaceStep(const places::Geocoder& geocoder, db::CatalogDb& db, bool online)
    : geocoder_(geocoder), db_(db), online_(online) {}

void PlaceStep::run(MediaItem& item) {
  if (item.gps_lat && item.gps_lon) {
    if (item.place_country && !is_blank(*item.place_country)) return;
    name_coordinates(item, *item.gps_lat, *item.gps_lon);
  } else if (!item.gps_lat && !item.gps_lon) {
    locate_place_name(item);
  }
}

void PlaceStep::name_coordinates(MediaItem& item, double lat, double lon) {
  const std::string key = places::coordinate_key(lat, lon);
  // A cache that cannot be read is a miss.
  auto cached = db::get_reverse_geocode(db_, key).value_or(std::nullopt);
  places::PlaceNames names;
  if (cached) {
    names = {std::move(cached->first), std::move(cached->second)};
  } else {
    if (!may_ask()) return;
    Result<places::PlaceNames> answer = geocoder_.nominatim_reverse(lat, lon);
    if (!answer) {
      fmt::print(stderr, "[enrich] geocode media_id={} err: {}\n", item.id,
                 answer.error().full_text());
      geocoder_failed(answer.error());
      return;
    }
    geocoder_failures_.succeeded();
    names = std::move(*answer);
    // Not cached only costs the next run another look-up.
    (void)db::put_reverse_geocode(db_, key, names.country, names.city);
  }
  // Only the names go in, and only into the row this item was read from: a file
  // renamed, archived or deleted while the run looked its place up must not get its
  // row back. A name not found stays none, and the row keeps what it has.
  Result<bool> written =
      db::store_place_names(db_, item.id, item.file_path, names.country, names.city);
  if (!written) {
    fmt::print(stderr, "[enrich] place upsert media_id={} err: {}\n", item.id,
               written.error().full_text());
    failures_.failed(written.error());
    return;
  }
  if (!*written) return;  // gone or moved meanwhile: nothing to name
  if (names.country) item.place_country = std::move(names.country);
  if (names.city) item.place_city = std::move(names.city);
  ++ran_;
}

void PlaceStep::locate_place_name(const MediaItem& item) {
  const std::optional<std::string> label =
      analysis::place_label(item.place_city, item.place_country);
  if (!label) return;
  std::string key = places::normalize_place_key(*label);
  // A cache that cannot be read is a miss.
  if (db::get_place_geocode(db_, key).value_or(std::nullopt)) return;
  if (unknown_places_.contains(key) || !may_ask()) return;
  Result<std::optional<places::Coordinates>> found = geocoder_.nominatim_search(*label);
  if (!found) {
    fmt::print(stderr, "[enrich] forward geocode place={} err: {}\n", *label,
               found.error().full_text());
    geocoder_failed(found.error());
    return;
  }
  geocoder_failures_.succeeded();
  if (!*found) {
    unknown_places_.insert(std::move(key));
    return;
  }
  // Not cached only costs the next run another look-up.
  (void)db::put_place_geocode(db_, key, (*found)->lat, (*found)->lon);
  ++ran_;
}

bool PlaceStep::may_ask() {
  if (!online_) {
    ++kept_offline_;
    return false;
  }
  if (geocoder_failures_.given_up()) {
    // The item goes without a name for the reason the service was given up on.
    failures_.failed(std::string(failures_.first_cause()));
    return false;
  }
  return true;
}

void PlaceStep::geocoder_failed(const AppError& error) {
  failures_.failed(error);
  if (geocoder_failures_.failed()) {
    fmt::print(stderr, "[enrich] geocoder failed {} times in a row; no more place look-ups this "
                       "run\n", geocoder_failures_.limit());
  }
}

}  // namespace sorvi::enrich
