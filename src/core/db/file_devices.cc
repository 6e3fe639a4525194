/*
 * Runs one cached update per file inside a single transaction, which an early return leaves
 * uncommitted.
 */
#include "core/db/file_devices.h"

namespace sorvi::db {

Status record_file_devices(CatalogDb& db, std::span<const FileDevice> devices) {
  if (devices.empty()) return {};
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  {
    // IS NOT, unlike <>, also matches a row whose device is still NULL.
    Result<Statement> record = connection->prepare_cached(
        "UPDATE media_items SET file_device = ?2 WHERE file_path = ?1 AND "
        "file_device IS NOT ?2");
    if (!record) return fail(std::move(record.error()));
    for (const FileDevice& file : devices) {
      if (Status bound = record->bind_all(file.file_path, file.device); !bound) return bound;
      if (Status done = record->run(); !done) return done;
      // SQLite refuses new bindings on a statement that has not been reset.
      record->reset();
    }
  }
  return transaction->commit();
}

}  // namespace sorvi::db
