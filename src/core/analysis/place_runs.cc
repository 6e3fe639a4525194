/*
 * Finds where a run of one stored city and country ends by comparing each row's raw bytes with
 * those kept from the run's first row, so that decoding and labelling happen once per run.
 */
#include "core/analysis/place_runs.h"

#include <utility>

#include "core/analysis/place_label.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

// The type is compared too, since a NULL and an empty text can have the same bytes.
bool PlaceRuns::same(const db::Statement& statement, int column, const Stored& stored) const {
  return statement.column_type(column) == stored.type && statement.column_bytes(column) == stored.bytes;
}

Result<bool> PlaceRuns::next(const db::Statement& statement) {
  const int country_column = city_column_ + 1;
  if (started_ && same(statement, city_column_, city_) && same(statement, country_column, country_)) {
    return false;
  }
  std::optional<std::string> city, country;
  db::ColumnReader r(statement);
  r.seek(city_column_);
  r.read(city, &db::Statement::column_optional_text);
  r.read(country, &db::Statement::column_optional_text);
  if (Result<bool> read = r.finish(true); !read) return fail(std::move(read.error()));
  // The kept state changes only after both texts were read, so a failed row leaves the earlier run
  // in place.
  started_ = true;
  city_ = {std::string(statement.column_bytes(city_column_)), statement.column_type(city_column_)};
  country_ = {std::string(statement.column_bytes(country_column)), statement.column_type(country_column)};
  label_ = place_label(city, country);
  return true;
}

}  // namespace sorvi::analysis
