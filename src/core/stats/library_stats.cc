#include "core/stats/library_stats.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/db/row_readers.h"
#include "core/db/sqlite.h"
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
// Blank means spaces only (TRIM's blanks); every such text sorts below "!", so the
// index on captured_at finds the few candidates instead of reading every row.
constexpr std::string_view kMissingDateCount =
    "SELECT COUNT(*) FROM media_items WHERE captured_at IS NULL OR (captured_at < '!' AND "
    "TRIM(captured_at) = '')";
constexpr std::string_view kUnnamedFacesCount =
    "SELECT COUNT(*) FROM face_instances WHERE person_id IS NULL";
// The labels are counted as they are written (scene_label_index.h), so neither figure
// reads the items' label lists.
constexpr std::string_view kMomentsLabelCount = "SELECT COUNT(*) FROM scene_label_totals";
constexpr std::string_view kTopPlaces =
    "SELECT COALESCE(NULLIF(TRIM(place_city), ''), NULLIF(TRIM(place_country), ''), "
    "'(unknown)'), COUNT(*) AS n\n"
    "FROM media_items\n"
    "WHERE (place_country IS NOT NULL AND TRIM(place_country) != '')\n"
    "OR (place_city IS NOT NULL AND TRIM(place_city) != '')\n"
    "GROUP BY 1\n"
    "ORDER BY n DESC\n"
    "LIMIT 8";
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

// A count that only informs the home screen: a failure reads as nothing counted.
std::int64_t count_or_zero(Connection& connection, std::string_view sql) {
  return count(connection, sql).value_or(0);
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

// The scene-label ranking: each label object of each row counts once.
Result<Ranking> scene_label_counts(Connection& connection) {
  return ranking(connection, kSceneLabelCounts);
}

}  // namespace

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
  stats.duplicate_extra_files = count_or_zero(*connection, kDuplicateExtraFiles);
  stats.blurry_photo_count = count_or_zero(*connection, blurry_photo_count_sql());
  stats.missing_date_count = count_or_zero(*connection, kMissingDateCount);
  stats.unnamed_faces_count = count_or_zero(*connection, kUnnamedFacesCount);
  stats.moments_label_count = count_or_zero(*connection, kMomentsLabelCount);

  Result<Ranking> places = ranking(*connection, kTopPlaces);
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
