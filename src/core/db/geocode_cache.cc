/*
 * Keeps two look-up tables, each with a read by key and an insert that overwrites on conflict. A
 * read has two layers of result: the outer one carries a database error, the inner one is none
 * when the key has no row. An absent country or city is stored as empty text, and trimmed_or_none
 * turns it back into none on reading.
 */
#include "core/db/geocode_cache.h"

#include "base/text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

Result<std::optional<std::pair<double, double>>> get_place_geocode(CatalogDb& db,
                                                                   std::string_view place_key) {
  // Declared before the statement, so the lock is still held while the row is read and until the
  // statement is destroyed.
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT lat, lon FROM place_geocode_cache WHERE place_key = ?1", place_key);
  if (!select) return fail(std::move(select.error()));
  return first_row(*select, [](const Statement& row) -> Result<std::pair<double, double>> {
    std::pair<double, double> position;
    ColumnReader r(row);
    r.read(position.first, &Statement::column_real);
    r.read(position.second, &Statement::column_real);
    return r.finish(position);
  });
}

Status put_place_geocode(CatalogDb& db, std::string_view place_key, double lat, double lon) {
  // The temporary returned by lock() lives to the end of the full expression, so it covers the
  // whole execute call.
  return db.lock()->execute(
      "INSERT INTO place_geocode_cache (place_key, lat, lon, updated_at)\n"
      "VALUES (?1, ?2, ?3, datetime('now'))\n"
      "ON CONFLICT(place_key) DO UPDATE SET\n"
      "lat = excluded.lat,\n"
      "lon = excluded.lon,\n"
      "updated_at = excluded.updated_at",
      place_key, lat, lon);
}

Result<std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>>>
get_reverse_geocode(CatalogDb& db, std::string_view coord_key) {
  using Place = std::pair<std::optional<std::string>, std::optional<std::string>>;
  auto connection = db.lock();
  Result<Statement> select = connection->query(
      "SELECT country, city FROM reverse_geocode_cache WHERE coord_key = ?1", coord_key);
  if (!select) return fail(std::move(select.error()));
  return first_row(*select, [](const Statement& row) -> Result<Place> {
    std::string country, city;
    ColumnReader r(row);
    r.read(country, &Statement::column_text);
    r.read(city, &Statement::column_text);
    return r.finish(Place{trimmed_or_none(country), trimmed_or_none(city)});
  });
}

Status put_reverse_geocode(CatalogDb& db, std::string_view coord_key,
                           std::optional<std::string_view> country,
                           std::optional<std::string_view> city) {
  // With both parts absent a row is still written, so a later read can tell a look-up that gave
  // nothing from one not yet cached. It also replaces any names stored before.
  return db.lock()->execute(
      "INSERT INTO reverse_geocode_cache (coord_key, country, city, updated_at)\n"
      "VALUES (?1, ?2, ?3, datetime('now'))\n"
      "ON CONFLICT(coord_key) DO UPDATE SET\n"
      "country = excluded.country,\n"
      "city = excluded.city,\n"
      "updated_at = excluded.updated_at",
      coord_key, country.value_or(""), city.value_or(""));
}

std::optional<std::string> trimmed_or_none(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return std::nullopt;
  // Copied, because the trimmed view points into the caller's text.
  return std::string(trimmed);
}

}  // namespace sorvi::db
