#include "core/db_engine/catalog_transaction.h"

namespace sorvi::db {

Result<CatalogTransaction> CatalogTransaction::begin(CatalogDb& db) {
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  return CatalogTransaction(db, std::move(*transaction));
}

CatalogTransaction::~CatalogTransaction() {
  if (!transaction_) return;
  // After a panic inside, taking the connection rolls back what was left open; where it
  // cannot be taken back the transaction must still end, or its write lock would hold
  // up the other connections for good.
  auto connection = db_->lock_unless_poisoned();
  transaction_.reset();
}

Status CatalogTransaction::commit() {
  auto connection = db_->lock();
  Status committed = transaction_->commit();
  transaction_.reset();
  return committed;
}

}  // namespace sorvi::db
