#pragma once
// The one way a handler reaches the running application's catalogue: under the outer
// lock of AppState::db, held for the whole body.

#include <type_traits>
#include <utility>

#include "commands/app_state.h"
#include "core/db/catalog_transaction.h"

namespace sorvi::commands {

// Runs `body(CatalogDb&)` under the outer lock and returns what it returns (a
// Result<T>). A panic inside `body` poisons the lock; the next caller rolls back what
// `body` left unfinished and goes on (db::make_shared_db). A lock that stays poisoned
// answers "poisoned lock: another task failed inside" and `body` does not run. Never
// call it while holding the lock already.
template <class Body>
auto with_catalog(const AppState& state, Body&& body)
    -> std::invoke_result_t<Body, db::CatalogDb&> {
  auto guard = state.db->lock();
  if (!guard) return std::unexpected(std::move(guard.error()));
  return std::forward<Body>(body)(**guard);
}

// The same with the whole body in one transaction (catalog_transaction.h): a command
// that writes many rows writes all of them or, when any write fails, none.
template <class Body>
auto with_catalog_in_one_transaction(const AppState& state, Body&& body)
    -> std::invoke_result_t<Body, db::CatalogDb&> {
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::in_one_transaction(db, [&] { return std::forward<Body>(body)(db); });
  });
}

}  // namespace sorvi::commands
