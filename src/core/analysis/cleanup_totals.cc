/*
 * Counts clean-up candidates and sums their sizes inside SQLite: each public function pairs one
 * query with its thresholds, and a shared helper runs it under the catalogue lock.
 */
#include "core/analysis/cleanup_totals.h"

#include <string_view>

#include "core/db_engine/row_readers.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::analysis {

namespace {

using db::Statement;

// A null is_protected counts as unprotected. A photo without a file_size is still counted but adds
// no bytes, and the outer COALESCE turns the null SUM of no matches into 0.
constexpr std::string_view kBlurryPhotoTotals =
    "SELECT COUNT(*), COALESCE(SUM(file_size), 0) FROM media_items WHERE media_type = 'photo' "
    "AND COALESCE(is_protected, 0) = 0 AND blur_score IS NOT NULL AND blur_score < ?1";
constexpr std::string_view kLargeVideoTotals =
    "SELECT COUNT(*), COALESCE(SUM(file_size), 0) FROM media_items WHERE media_type = 'video' "
    "AND COALESCE(is_protected, 0) = 0 AND file_size IS NOT NULL AND file_size >= ?1 AND "
    "duration_secs IS NOT NULL AND duration_secs >= ?2";

Result<CleanupTotals> read_totals(const Statement& row) {
  CleanupTotals totals;
  db::ColumnReader r(row);
  r.read(totals.count, &Statement::column_int);
  r.read(totals.bytes, &Statement::column_int);
  return r.finish(totals);
}

// The arguments must follow the order of the query's ?1 and ?2.
template <class... Args>
Result<CleanupTotals> totals(db::CatalogDb& db, std::string_view sql, const Args&... args) {
  // Declared before the statement, so it is destroyed after it.
  auto connection = db.lock();
  Result<Statement> statement = connection->query(sql, args...);
  if (!statement) return fail(std::move(statement.error()));
  Result<std::optional<CleanupTotals>> row = db::first_row(*statement, read_totals);
  if (!row) return fail(std::move(row.error()));
  // An aggregate without GROUP BY gives one row even when nothing matches, so the zero fallback is
  // only a guard.
  return row->value_or(CleanupTotals{});
}

}  // namespace

Result<CleanupTotals> blurry_photo_totals(db::CatalogDb& db, double blur_below) {
  return totals(db, kBlurryPhotoTotals, blur_below);
}

Result<CleanupTotals> large_video_totals(db::CatalogDb& db, std::int64_t min_bytes,
                                         double min_seconds) {
  return totals(db, kLargeVideoTotals, min_bytes, min_seconds);
}

}  // namespace sorvi::analysis
