#pragma once
// One transaction around several catalogue calls: a command that writes many rows (a
// whole group named, two people merged, a tag given to a selection) commits all of
// them or none, and pays for one commit instead of one per row. The calls inside take
// the CatalogDb's lock each as usual; between them the connection stays inside the
// transaction, so nobody else may use the CatalogDb meanwhile: a command handler holds
// SharedDb's outer lock for its whole body, a job works on its private catalogue.
//
// The transaction takes the database's write lock at its start (Transaction::begin,
// sqlite.h), so a write after a read cannot fail because another connection (the
// scan's, the enrichment job's) wrote in between; inside a transaction already open it
// is a savepoint of that one. One thread at a time.

#include <optional>
#include <type_traits>
#include <utility>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

class CatalogTransaction {
 public:
  static Result<CatalogTransaction> begin(CatalogDb& db);

  CatalogTransaction(CatalogTransaction&& other) noexcept
      : db_(other.db_), transaction_(std::exchange(other.transaction_, std::nullopt)) {}
  CatalogTransaction(const CatalogTransaction&) = delete;
  CatalogTransaction& operator=(const CatalogTransaction&) = delete;
  CatalogTransaction& operator=(CatalogTransaction&&) = delete;
  // Rolls back unless committed.
  ~CatalogTransaction();

  Status commit();

 private:
  CatalogTransaction(CatalogDb& db, Transaction transaction)
      : db_(&db), transaction_(std::move(transaction)) {}

  CatalogDb* db_;  // not owned
  std::optional<Transaction> transaction_;
};

// Runs `body()` (which returns a Status or a Result) inside one CatalogTransaction and
// commits when it succeeds; a failure of the body, of the start or of the commit leaves
// the catalogue as it was and is returned.
template <class Body>
auto in_one_transaction(CatalogDb& db, Body&& body) -> std::invoke_result_t<Body> {
  Result<CatalogTransaction> transaction = CatalogTransaction::begin(db);
  if (!transaction) return std::unexpected(std::move(transaction.error()));
  auto result = std::forward<Body>(body)();
  if (!result) return result;
  if (Status committed = transaction->commit(); !committed) {
    return std::unexpected(std::move(committed.error()));
  }
  return result;
}

}  // namespace sorvi::db
