#include "core/analysis/newest_cut.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

namespace {

// The last item of the newest `limit`: its capture time (none: undated items are
// reached, so every dated item is among them) and id.
struct NewestCut {
  std::optional<std::string> captured_at;
  std::int64_t id = 0;
};

// None when the library holds no more than `limit` items.
Result<std::optional<NewestCut>> newest_cut(db::Connection& connection, std::int64_t limit) {
  using db::Statement;
  Result<Statement> statement = connection.query(
      "SELECT captured_at, id FROM media_items ORDER BY (captured_at IS NULL), captured_at "
      "DESC, id ASC LIMIT 1 OFFSET ?1",
      std::max<std::int64_t>(limit, 1) - 1);
  if (!statement) return fail(std::move(statement.error()));
  return db::first_row(*statement, [](const Statement& row) -> Result<NewestCut> {
    NewestCut cut;
    db::ColumnReader r(row);
    r.read(cut.captured_at, &Statement::column_optional_text);
    r.read(cut.id, &Statement::column_int);
    return r.finish(std::move(cut));
  });
}

}  // namespace

Result<db::BuiltQuery> among_newest_dated(db::Connection& connection, std::int64_t limit) {
  Result<std::optional<NewestCut>> cut = newest_cut(connection, limit);
  if (!cut) return fail(std::move(cut.error()));
  if (!*cut || !(*cut)->captured_at) return db::BuiltQuery{};
  return db::BuiltQuery{" AND captured_at >= ?1 AND (captured_at > ?1 OR id <= ?2)",
                        {*(*cut)->captured_at, (*cut)->id}};
}

}  // namespace sorvi::analysis
