#include "core/scan/row_batch.h"

#include "core/db_engine/catalog_transaction.h"
#include "core/db/media_store.h"
#include "core/scan/media_indexer.h"

namespace sorvi::scan {
namespace {

Result<std::int64_t> write_row(db::CatalogDb& db, const MediaContent& row) {
  return db::upsert_indexed_media_item(db, row.item, extras_of(row));
}

std::vector<Status> write_one_by_one(db::CatalogDb& db, std::span<const MediaContent> rows) {
  std::vector<Status> statuses;
  for (const MediaContent& row : rows) {
    Result<std::int64_t> written = write_row(db, row);
    statuses.push_back(written ? Status() : Status(std::unexpected(std::move(written.error()))));
  }
  return statuses;
}

// False when any row failed: the batch is rolled back (a rollback that fails itself
// changes nothing) and the rows are written again one by one.
bool write_in_one_transaction(db::CatalogDb& db, std::span<const MediaContent> rows) {
  Result<db::CatalogTransaction> transaction = db::CatalogTransaction::begin(db);
  if (!transaction) return false;
  for (const MediaContent& row : rows) {
    if (!write_row(db, row)) return false;
  }
  return transaction->commit().has_value();
}

}  // namespace

std::vector<Status> write_rows(db::CatalogDb& db, std::span<const MediaContent> rows) {
  if (rows.size() > 1 && write_in_one_transaction(db, rows)) {
    return std::vector<Status>(rows.size());
  }
  return write_one_by_one(db, rows);
}

}  // namespace sorvi::scan
