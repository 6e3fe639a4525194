#pragma once
// The place labels of rows read in runs of one stored city and country, as the indexes
// that lead with the place texts, or with the time of mostly one place, give them: each
// run is labelled once (place_label.h), not every row's texts trimmed, joined and
// looked up (a third of a million rows at a million items). Internal to
// sorvi::analysis.

#include <optional>
#include <string>

#include "base/app_error.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {

class PlaceRuns {
 public:
  // The city is at `city_column` of the rows, the country right after it.
  explicit PlaceRuns(int city_column) : city_column_(city_column) {}

  // Takes the statement's row: true when it begins a run (the first row, or a city or
  // country other than the row before's, as stored), whose label is then made anew.
  // Fails when a text of a new run is not valid text.
  Result<bool> next(const db::Statement& statement);

  // The label of the current run; none when it has no place.
  const std::optional<std::string>& label() const { return label_; }

 private:
  struct Stored {
    std::string bytes;
    db::Statement::Type type{};
  };
  bool same(const db::Statement& statement, int column, const Stored& stored) const;

  int city_column_;
  bool started_ = false;
  Stored city_, country_;
  std::optional<std::string> label_;
};

}  // namespace sorvi::analysis
