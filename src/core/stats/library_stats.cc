#include "core/stats/library_stats.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/call_stop.h"
#include "core/db/face_conditions.h"
#include "core/db/placed_media.h"
#include "core/db_engine/row_readers.h"
#include "core/db_engine/sqlite.h"
#include "core/media/blur_score.h"

namespace sorvi::stats {

namespace {

using db::Connection;
using db::Statement;

constexpr std::string_view kMediaCount = "SELECT COUNT(*) FROM media_items";
constexpr std::string_view kPhotoCount =
    "SELECT COUNT(*) FROM media_items WHERE media_type = 'photo'";
constexpr std::string_view kVideoCount =
    "SELECT COUNT(*) FROM media_items WHERE media_type = 'video'";
constexpr std::string_view kDuplicateExtraFiles =
    "SELECT COALESCE(SUM(cnt - 1), 0) FROM (\n"
    "SELECT COUNT(*) AS cnt FROM media_items\n"
    "WHERE file_hash IS NOT NULL AND TRIM(file_hash) != ''\n"
    "GROUP BY file_hash\n"
    "HAVING COUNT(*) > 1\n"
    ")";
// Items whose metadata gave no capture time: those dated by their file's time, which the
// partial index of such rows counts, and those with no capture time at all. Blank means
// spaces only (TRIM's blanks); every such text sorts below "!", so the index on
// captured_at finds the few candidates instead of reading every row.
constexpr std::string_view kMissingDateCount =
    "SELECT (SELECT COUNT(*) FROM media_items WHERE dated_by_file_time = 1) + "
    "(SELECT COUNT(*) FROM media_items WHERE (captured_at IS NULL OR (captured_at < '!' AND "
    "TRIM(captured_at) = '')) AND dated_by_file_time = 0)";
const std::string& unnamed_faces_count_sql() {
  static const std::string sql = fmt::format(
      "SELECT COUNT(*) FROM face_instances WHERE person_id IS NULL AND {}", db::kPlacedFaceSql);
  return sql;
}
// The labels are counted as they are written (scene_label_index.h), so neither figure
// reads the items' label lists.
constexpr std::string_view kMomentsLabelCount = "SELECT COUNT(*) FROM scene_label_totals";
// Places are counted per stored pair of city and country, which the placed items' index
// (placed_media.h) yields in order without reading a row; the pairs that share a
// trimmed city, else a trimmed country, are added up in place_ranking.
const std::string& place_pairs_sql() {
  static const std::string sql = fmt::format(
      "SELECT TRIM(place_city), TRIM(place_country), COUNT(*)\n"
      "FROM media_items\n"
      "WHERE {} AND ((place_country IS NOT NULL AND TRIM(place_country) != '')\n"
      "OR (place_city IS NOT NULL AND TRIM(place_city) != ''))\n"
      "GROUP BY place_city, place_country",
      db::kPlacedMediaSql);
  return sql;
}
constexpr std::string_view kSceneLabelCounts =
    "SELECT label, objects FROM scene_label_totals ORDER BY objects DESC, label LIMIT 8";

using Ranking = std::vector<std::pair<std::string, std::int64_t>>;

Result<std::int64_t> count(Connection& connection, std::string_view sql) {
  Result<Statement> statement = connection.prepare_cached(sql);
  if (!statement) return fail(std::move(statement.error()));
  Result<std::optional<std::int64_t>> value = db::first_row(*statement, db::int_row);
  if (!value) return fail(std::move(value.error()));
  return value->value_or(0);
}

// Photos the viewer calls "Soft", the same ones the clean-up offers as blurry.
const std::string& blurry_photo_count_sql() {
  static const std::string sql = fmt::format(
      "SELECT COUNT(*) FROM media_items WHERE media_type = 'photo' AND blur_score IS NOT NULL "
      "AND blur_score < {:.1f}",
      media::kBlurryBelow);
  return sql;
}

// A count that only informs the home screen: a failure reads as nothing counted, unless
// the call was stopped. The figures are remembered until the catalogue changes, and a
// zero that only says no one waited any more must not stand for the library meanwhile.
Result<std::int64_t> count_or_zero(Connection& connection, std::string_view sql) {
  Result<std::int64_t> counted = count(connection, sql);
  if (counted || current_call_stop().stop_requested()) return counted;
  return 0;
}

Result<Ranking> ranking(Connection& connection, std::string_view sql) {
  Result<Statement> statement = connection.prepare_cached(sql);
  if (!statement) return fail(std::move(statement.error()));
  return db::collect_rows(*statement,
                          [](const Statement& row) -> Result<std::pair<std::string, std::int64_t>> {
                            std::pair<std::string, std::int64_t> entry;
                            db::ColumnReader r(row);
                            r.read(entry.first, &Statement::column_text);
                            r.read(entry.second, &Statement::column_int);
                            return r.finish(std::move(entry));
                          });
}

constexpr std::size_t kRankingSize = 8;

// The places ranked by their trimmed city, else their trimmed country: the most items
// first, equal counts by place.
Result<Ranking> place_ranking(Connection& connection) {
  Result<Statement> statement = connection.prepare_cached(place_pairs_sql());
  if (!statement) return fail(std::move(statement.error()));
  std::map<std::string, std::int64_t> counts;
  for (;;) {
    Result<bool> row = statement->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    std::optional<std::string> city, country;
    std::int64_t n = 0;
    db::ColumnReader r(*statement);
    r.read(city, &Statement::column_optional_text);
    r.read(country, &Statement::column_optional_text);
    r.read(n, &Statement::column_int);
    if (Result<bool> read = r.finish(true); !read) return fail(std::move(read.error()));
    counts[city && !city->empty() ? *city : country.value_or("")] += n;
  }
  Ranking ranking(counts.begin(), counts.end());
  std::stable_sort(ranking.begin(), ranking.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranking.size() > kRankingSize) ranking.resize(kRankingSize);
  return ranking;
}

// The scene-label ranking: each label object of each row counts once.
Result<Ranking> scene_label_counts(Connection& connection) {
  return ranking(connection, kSceneLabelCounts);
}

}  // namespace

std::vector<db::BuiltQuery> library_stats_queries() {
  std::vector<db::BuiltQuery> queries;
  for (std::string_view sql : {kMediaCount, kPhotoCount, kVideoCount, kDuplicateExtraFiles,
                               std::string_view(blurry_photo_count_sql()), kMissingDateCount,
                               std::string_view(unnamed_faces_count_sql()), kMomentsLabelCount,
                               std::string_view(place_pairs_sql()), kSceneLabelCounts}) {
    queries.push_back({std::string(sql), {}});
  }
  return queries;
}

Result<HomeStats> library_stats(db::CatalogDb& db) {
  auto connection = db.lock();
  HomeStats stats;
  for (auto [sql, out] : {std::pair{kMediaCount, &stats.media_count},
                          std::pair{kPhotoCount, &stats.photo_count},
                          std::pair{kVideoCount, &stats.video_count}}) {
    Result<std::int64_t> value = count(*connection, sql);
    if (!value) return fail(std::move(value.error()));
    *out = *value;
  }
  for (auto [sql, out] :
       {std::pair{std::string_view(kDuplicateExtraFiles), &stats.duplicate_extra_files},
        std::pair{std::string_view(blurry_photo_count_sql()), &stats.blurry_photo_count},
        std::pair{std::string_view(kMissingDateCount), &stats.missing_date_count},
        std::pair{std::string_view(unnamed_faces_count_sql()), &stats.unnamed_faces_count},
        std::pair{std::string_view(kMomentsLabelCount), &stats.moments_label_count}}) {
    Result<std::int64_t> value = count_or_zero(*connection, sql);
    if (!value) return fail(std::move(value.error()));
    *out = *value;
  }

  Result<Ranking> places = place_ranking(*connection);
  if (!places) return fail(std::move(places.error()));
  stats.top_places = std::move(*places);
  Result<Ranking> scenes = scene_label_counts(*connection);
  if (!scenes) return fail(std::move(scenes.error()));
  stats.top_scenes = std::move(*scenes);

  stats.library_health_score = library_health_score(stats);
  return stats;
}

std::int32_t library_health_score(const HomeStats& stats) {
  using std::min;
  const std::int64_t penalty =
      min<std::int64_t>(min<std::int64_t>(stats.duplicate_extra_files, 2000) / 40, 35) +
      min<std::int64_t>(min<std::int64_t>(stats.blurry_photo_count, 5000) / 100, 25) +
      min<std::int64_t>(min<std::int64_t>(stats.missing_date_count, 2000) / 80, 15) +
      min<std::int64_t>(stats.unnamed_faces_count, 500) / 25;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(100 - penalty, 0, 100));
}

}  // namespace sorvi::stats
