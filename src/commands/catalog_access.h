#pragma once
// How a handler reaches the running application's catalogue: under the outer lock of
// AppState::db, held for the whole body (anything that may write), or on one of the
// read-only connections of AppState::readers (a read), with what is worked out of it
// kept per state of the catalogue where asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/call_stop.h"
#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "core/db_engine/catalog_transaction.h"

namespace sorvi::commands {

// Runs `body(CatalogDb&)` under the outer lock and returns what it returns (a
// Result<T>). A panic inside `body` poisons the lock; the next caller rolls back what
// `body` left unfinished and goes on (db::make_shared_db). A lock that stays poisoned
// answers "poisoned lock: another task failed inside" and `body` does not run. Never
// call it while holding the lock already.
//
// `body` runs catalogue statements and works in memory, nothing else: no file's content
// is read, no tool or worker run, no network, dialog or other lock waited for while the
// lock is held (docs/lanes-and-locks.md). Read first, then take the lock to write.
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

// Runs `body(CatalogDb&)` for a command that only reads: on one of the read-only
// connections of AppState::readers, inside one read transaction (every statement of
// `body` sees the same state of the catalogue), without the outer lock, so that it
// waits neither for a writer nor for other reads. A state without readers reads under
// the outer lock, as with_catalog. `body` can write nothing: a write fails with the
// database's "attempt to write a readonly database". The reads stop when the caller of
// the current call stops waiting (base/call_stop.h); a short read's command takes a
// connection long ones cannot (db::ShortReads).
template <class Body>
auto with_catalog_reading(const AppState& state, Body&& body)
    -> std::invoke_result_t<Body, db::CatalogDb&> {
  if (!state.readers) return with_catalog(state, std::forward<Body>(body));
  Result<db::CatalogReaders::Lease> lease =
      state.readers->lease(current_call_stop(), db::current_read_length());
  if (!lease) return std::unexpected(std::move(lease.error()));
  return std::forward<Body>(body)(lease->db());
}

// The state of the catalogue remembered values are kept for (db::CatalogMemo): taken
// before their reads. None for a state without readers, which remembers nothing.
inline Result<std::optional<std::uint64_t>> remembering_generation(const AppState& state) {
  if (!state.readers) return std::optional<std::uint64_t>();
  Result<std::uint64_t> generation = state.readers->generation();
  if (!generation) return std::unexpected(std::move(generation.error()));
  return std::optional<std::uint64_t>(*generation);
}

// What `compute()` answers, worked out once per state of the catalogue under `key`
// (db::CatalogMemo) for `generation` (remembering_generation): asked again before
// anything in the catalogue changed, it answers what was worked out before. For values
// that depend on the catalogue alone; the key names the value and every argument it
// depends on. A value worked out from another remembered value is kept under the
// generation that one was kept under. Without a generation it is worked out afresh.
template <class Value, class Compute>
Result<Value> remembered_value_at(const AppState& state, std::optional<std::uint64_t> generation,
                                  const std::string& key, Compute&& compute) {
  if (!generation) return std::forward<Compute>(compute)();
  return state.memo->remember<Value>(key, *generation, std::forward<Compute>(compute));
}

// The same for the catalogue's present state.
template <class Value, class Compute>
Result<Value> remembered_value(const AppState& state, const std::string& key, Compute&& compute) {
  Result<std::optional<std::uint64_t>> generation = remembering_generation(state);
  if (!generation) return std::unexpected(std::move(generation.error()));
  return remembered_value_at<Value>(state, *generation, key, std::forward<Compute>(compute));
}

// What `body(CatalogDb&)` reads, as with_catalog_reading, remembered as above.
template <class Body>
auto remembered(const AppState& state, const std::string& key, Body&& body)
    -> std::invoke_result_t<Body, db::CatalogDb&> {
  using Value = typename std::invoke_result_t<Body, db::CatalogDb&>::value_type;
  return remembered_value<Value>(
      state, key, [&] { return with_catalog_reading(state, std::forward<Body>(body)); });
}

// What `body(CatalogDb&)` reads, remembered for `generation` as above already written as
// the command's JSON answer: for a large answer that every visit of a screen asks for
// again, so that a later call neither copies the value nor writes it out anew (a few
// megabytes of folder groups at a million items). The text is that of the value read
// afresh.
template <class Body>
auto remembered_answer_at(const AppState& state, std::optional<std::uint64_t> generation,
                          const std::string& key, Body&& body)
    -> Result<WrittenAnswer<typename std::invoke_result_t<Body, db::CatalogDb&>::value_type>> {
  using Value = typename std::invoke_result_t<Body, db::CatalogDb&>::value_type;
  return remembered_value_at<WrittenAnswer<Value>>(
      state, generation, key, [&]() -> Result<WrittenAnswer<Value>> {
        Result<Value> value = with_catalog_reading(state, std::forward<Body>(body));
        if (!value) return std::unexpected(std::move(value.error()));
        return written_answer(*value);
      });
}

// The same for the catalogue's present state.
template <class Body>
auto remembered_answer(const AppState& state, const std::string& key, Body&& body)
    -> Result<WrittenAnswer<typename std::invoke_result_t<Body, db::CatalogDb&>::value_type>> {
  Result<std::optional<std::uint64_t>> generation = remembering_generation(state);
  if (!generation) return std::unexpected(std::move(generation.error()));
  return remembered_answer_at(state, *generation, key, std::forward<Body>(body));
}

}  // namespace sorvi::commands
