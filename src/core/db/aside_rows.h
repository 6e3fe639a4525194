#pragma once
// The work shared by the functions that set media rows aside and put them back
// (archived_media.h, waiting_media.h): one call's statements on the connection, and the
// steps on a single row. Internal to the catalogue library.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "core/db/face_previews.h"
#include "core/db_engine/row_readers.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db::aside {

struct Mirror;  // a library table and its archived copy

// One call's work on the connection. A batch of rows runs the same few statements for
// each row: each text is prepared once per call, and each table's columns are read
// once. Texts built here never enter the connection's small cache, which is better kept
// for the library's frequent statements. One thread at a time, within one hold of the
// CatalogDb lock.
class Call {
 public:
  explicit Call(Connection& connection) : connection_(connection) {}

  // For statements run once, outside this call's cache.
  Connection& connection() { return connection_; }

  // The statement of `sql`, rewound, with the arguments bound at 1, 2, ...; valid until
  // the next request of the same text (no text is used nested).
  template <class... Args>
  Result<Statement*> prepared(std::string_view sql, const Args&... args) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      Result<Statement> statement = connection_.prepare(sql);
      if (!statement) return fail(std::move(statement.error()));
      found = statements_.emplace(std::string(sql), std::move(*statement)).first;
    }
    Statement& statement = found->second;
    statement.reset();
    if (Status bound = statement.bind_all(args...); !bound) return fail(std::move(bound.error()));
    return &statement;
  }

  template <class... Args>
  Status run(std::string_view sql, const Args&... args) {
    Result<Statement*> statement = prepared(sql, args...);
    if (!statement) return fail(std::move(statement.error()));
    return (*statement)->run();
  }

  // The library table's columns that its archived table has too, in the library's order.
  Result<std::vector<std::string>> shared_columns(const Mirror& mirror);

 private:
  Connection& connection_;
  std::map<std::string, Statement, std::less<>> statements_;
  std::map<std::string_view, std::vector<std::string>> columns_;
};


template <class Key>
Result<std::optional<std::int64_t>> optional_id(Call& call, std::string_view sql, const Key& key) {
  Result<Statement*> select = call.prepared(sql, key);
  if (!select) return fail(std::move(select.error()));
  Result<std::optional<std::int64_t>> id = first_row(**select, int_row);
  (*select)->reset();  // no read left open for the rest of the transaction
  return id;
}

// Inside a transaction: sets the row `id` and what hangs on it aside under `archive_id`.
Status set_row_aside(Call& call, std::string_view archive_id, std::int64_t id);

// Inside a transaction: forgets a row set aside, its faces' preview files added to
// `previews` for removal after the commit: nothing brings it back any more.
Status forget_for_good(Call& call, std::string_view archive_id, std::int64_t id,
                       std::vector<std::string>& previews);

// Inside a transaction: the row `id` set aside under `from_id` is set aside under `to_id`.
Status move_row_to(Call& call, std::string_view from_id, std::string_view to_id, std::int64_t id);

// Inside a transaction: puts the row `id` set aside under `archive_id` back into the
// library, at a path no file has. Fails with "media id {id} is taken" when another row
// has its id.
Status put_row_back(Call& call, std::string_view archive_id, std::int64_t id);

// Inside a transaction: puts the row back at `path` (restore_archived_media's rules);
// back at another path than its own, it takes `thumbnail` for its thumbnail path.
Status restore_row(Call& call, std::string_view archive_id, std::int64_t id, std::string_view path,
                   const std::optional<std::string>& thumbnail,
                   std::vector<std::string>& previews);

// The id of the newest row set aside under `archive_id` for `path`, if any.
Result<std::optional<std::int64_t>> id_set_aside(Call& call, std::string_view archive_id,
                                                 std::string_view path);

// Runs `body` on the connection inside one transaction, then removes the preview files
// it collected, without the lock.
template <class T, class Body>
Result<T> in_transaction(CatalogDb& db, const std::filesystem::path& face_preview_dir,
                         Body&& body) {
  std::vector<std::string> previews;
  Result<T> result = [&]() -> Result<T> {
    auto connection = db.lock();
    Result<Transaction> transaction = Transaction::begin(*connection);
    if (!transaction) return fail(std::move(transaction.error()));
    Call call(*connection);
    Result<T> value = body(call, previews);
    if (!value) return value;
    if (Status committed = transaction->commit(); !committed) {
      return fail(std::move(committed.error()));
    }
    return value;
  }();
  if (result) remove_face_previews(previews, face_preview_dir);
  return result;
}

}  // namespace sorvi::db::aside
