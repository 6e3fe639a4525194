#include "core/analysis/places_summary.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <functional>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "core/analysis/day_number.h"
#include "core/db/capture_day.h"
#include "core/db/placed_media.h"
#include "core/db/query_text.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

namespace {

// The placed items with their capture time, in the order of the placed items' index, as
// the read of every item's places (memory_places_query). The day is the library
// filter's (capture_day.h); ItemDays works it out, of an item without a capture time
// from the day the statement reads from its row (column 6), as the file time that day
// falls back on is not in the index.
db::BuiltQuery summary_query() {
  return {fmt::format(
      "SELECT place_city, place_country, gps_lat, gps_lon, id, captured_at, "
      "CASE WHEN captured_at IS NULL THEN (SELECT {} FROM media_items AS own "
      "WHERE own.id = media_items.id) END FROM media_items "
      "WHERE {} AND (place_city IS NOT NULL OR place_country IS NOT NULL OR "
      "(gps_lat IS NOT NULL AND gps_lon IS NOT NULL))",
      db::kCaptureDaySql, db::kPlacedMediaSql)};
}

// The capture days of the summary's rows. A capture time of the shapes the catalogue
// writes is read in memory, from the index: SQLite's date() on every row took two
// fifths of the read, and the GLOB choosing the rows it ran on another fifth. An item
// with an odd one (blank, "now", an impossible date), rare as the scan dates an item
// without one by its file time, has its day read in full from its row by a statement of
// its own. One thread at a time, on the connection of the read.
class ItemDays {
 public:
  static Result<ItemDays> prepare(db::Connection& connection) {
    Result<db::Statement> own = connection.prepare(fmt::format(
        "SELECT {} FROM media_items WHERE id = ?1", db::kCaptureDaySql));
    if (!own) return fail(std::move(own.error()));
    return ItemDays(std::move(*own));
  }

  // The day number of the item of id `id` whose capture time is `captured` (none for
  // anything but a text), 0 for no day.
  Result<std::int32_t> day(std::int64_t id, std::optional<std::string_view> captured) {
    if (captured) {
      if (std::optional<std::int32_t> day = plain_time_day_number(*captured)) return *day;
    }
    own_.reset();
    if (Status bound = own_.bind_int(1, id); !bound) return fail(std::move(bound.error()));
    Result<bool> row = own_.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row || own_.column_type(0) == db::Statement::Type::kNull) return 0;
    return day_number(own_.column_bytes(0));
  }

 private:
  explicit ItemDays(db::Statement own) : own_(std::move(own)) {}
  db::Statement own_;
};

// The first and last day numbers a filter's bounds keep, as its conditions read them
// (date() of each bound). A bound date() cannot read keeps no item; without a first
// bound, an item without a day is still not kept.
Result<std::pair<std::int32_t, std::int32_t>> read_days(db::CatalogDb& db,
                                                        const std::optional<std::string>& after,
                                                        const std::optional<std::string>& before) {
  auto connection = db.lock();
  Result<db::Statement> statement = (*connection).query("SELECT date(?1), date(?2)", after, before);
  if (!statement) return fail(std::move(statement.error()));
  Result<bool> row = statement->step();
  if (!row) return fail(std::move(row.error()));
  std::pair<std::int32_t, std::int32_t> days{1, std::numeric_limits<std::int32_t>::max()};
  constexpr std::pair<std::int32_t, std::int32_t> kNone{1, 0};
  if (after) {
    if (statement->column_type(0) == db::Statement::Type::kNull) return kNone;
    days.first = day_number(statement->column_bytes(0));
  }
  if (before) {
    if (statement->column_type(1) == db::Statement::Type::kNull) return kNone;
    days.second = day_number(statement->column_bytes(1));
  }
  return days;
}

}  // namespace

// What the read gathers of one run: an entry per day and cell, and per day for the items
// without a position. The index gives the rows of one position in time order, so the
// entry a row belongs to is most often the one before's.
class PlacesSummary::RunGathering {
 public:
  void add(std::int32_t day, const PlacedRow& row, std::uint64_t order) {
    const Key key{day, row.located, row.located ? row.cell : PlaceCell{}};
    if (last_ >= entries_.size() || !(entries_[last_].key == key)) {
      const auto [found, added] = index_.try_emplace(key, entries_.size());
      if (added) entries_.push_back({.key = key});
      last_ = found->second;
    }
    Entry& entry = entries_[last_];
    ++entry.rows;
    if (row.located) {
      entry.tally.add({1, row.lat, row.lon});
      entry.extremes.add(row.id, row.lat, row.lon, order);
    }
  }

  // The run's days, earliest first, and ends the gathering.
  std::vector<Day> take() {
    std::ranges::sort(entries_, [](const Entry& a, const Entry& b) {
      return std::tie(a.key.day, a.key.located, a.key.cell) <
             std::tie(b.key.day, b.key.located, b.key.cell);
    });
    std::vector<Day> days;
    for (const Entry& entry : entries_) {
      if (days.empty() || days.back().day != entry.key.day) days.push_back({.day = entry.key.day});
      Day& day = days.back();
      day.rows += entry.rows;
      if (entry.key.located) {
        day.cells.push_back({entry.key.cell, entry.tally, entry.extremes});
      } else {
        day.unlocated += entry.rows;
      }
    }
    *this = RunGathering();
    return days;
  }

 private:
  struct Key {
    std::int32_t day = 0;
    bool located = false;
    PlaceCell cell;
    bool operator==(const Key&) const = default;
  };
  // The bits of the cell and the day mixed by multiplication: hashing each double as
  // bytes took as long as the rest of a row's gathering. A cell is never -0 (round_to_tenth).
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      std::uint64_t h = std::bit_cast<std::uint64_t>(key.cell.first) * 0x9E3779B97F4A7C15ULL;
      h = (h ^ (h >> 32) ^ std::bit_cast<std::uint64_t>(key.cell.second)) * 0xC2B2AE3D27D4EB4FULL;
      h = (h ^ (h >> 29) ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.day)) << 1) ^
           (key.located ? 1 : 0)) *
          0x165667B19E3779F9ULL;
      return static_cast<std::size_t>(h ^ (h >> 32));
    }
  };
  struct Entry {
    Key key;
    std::int64_t rows = 0;
    PlaceTally tally;
    PlaceExtremes extremes;
  };
  std::vector<Entry> entries_;
  std::unordered_map<Key, std::size_t, KeyHash> index_;
  std::size_t last_ = static_cast<std::size_t>(-1);
};

Result<PlacesSummary> PlacesSummary::read(db::CatalogDb& db) {
  PlacesSummary summary;
  RunGathering gathering;  // of the last run
  const auto store_days = [&] {
    if (!summary.runs_.empty()) summary.runs_.back().days = gathering.take();
  };
  std::uint64_t order = 0;
  auto connection = db.lock();
  Result<ItemDays> days = ItemDays::prepare(*connection);
  if (!days) return fail(std::move(days.error()));
  Status read = for_each_placed_row(
      *connection, summary_query(),
      [&](std::string label, std::string key) {
        store_days();
        summary.runs_.push_back({std::move(label), std::move(key), {}});
      },
      [&](const PlacedRow& row, const db::Statement& statement) -> Status {
        using Type = db::Statement::Type;
        Result<std::int32_t> day = 0;
        if (statement.column_type(5) == Type::kNull) {
          if (statement.column_type(6) != Type::kNull) day = day_number(statement.column_bytes(6));
        } else {
          std::optional<std::string_view> captured;
          if (statement.column_type(5) == Type::kText) captured = statement.column_bytes(5);
          day = days->day(row.id, captured);
        }
        if (!day) return fail(std::move(day.error()));
        gathering.add(*day, row, order++);
        return {};
      });
  if (!read) return fail(std::move(read.error()));
  store_days();
  return summary;
}

bool PlacesSummary::answers(const MediaFilter& filter) {
  MediaFilter without_days = filter;
  without_days.captured_after.reset();
  without_days.captured_before.reset();
  return without_days == MediaFilter{};
}

Result<PlacesScan> PlacesSummary::fold(db::CatalogDb& db, const MediaFilter& filter) const {
  // The filter's days as its conditions read them: a bound that is blank is none, and
  // one SQLite's date() cannot read keeps no item.
  const auto bound = [](const std::optional<std::string>& text) -> std::optional<std::string> {
    if (!text || trim(*text).empty()) return std::nullopt;
    return std::string(trim(*text));
  };
  const std::optional<std::string> after = bound(filter.captured_after);
  const std::optional<std::string> before = bound(filter.captured_before);
  std::int32_t first = 0;  // items without a day too
  std::int32_t last = std::numeric_limits<std::int32_t>::max();
  if (after || before) {
    Result<std::pair<std::int32_t, std::int32_t>> days = read_days(db, after, before);
    if (!days) return fail(std::move(days.error()));
    std::tie(first, last) = *days;
  }

  PlacesFold fold;
  for (const Run& run : runs_) {
    fold.begin_run(run.label, run.key);
    const auto from = std::ranges::lower_bound(run.days, first, {}, &Day::day);
    for (auto day = from; day != run.days.end() && day->day <= last; ++day) {
      fold.add_rows(day->rows);
      fold.add_unlocated(day->unlocated);
      for (const Cell& cell : day->cells) {
        fold.add_located(cell.cell, cell.tally);
        fold.add_extremes(cell.extremes);
      }
    }
  }
  return fold.finish();
}

}  // namespace sorvi::analysis
