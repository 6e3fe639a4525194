#include "core/analysis/newest_cut.h"

#include <algorithm>
#include <utility>

#include "core/db_engine/row_readers.h"

namespace sorvi::analysis {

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

}  // namespace sorvi::analysis
