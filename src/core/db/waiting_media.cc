/*
 * Moves media rows out of the library's table into the set-aside tables and back, and reads those
 * set aside. A waiting row's archive id carries its own clock: the prefix, then the second its
 * wait began, which the SQL and aside_row both take apart again. The reading functions hold the
 * connection's lock while they gather rows; the writing ones pass a callback to in_transaction,
 * where an error at one row ends the whole batch. Rows start to wait through set_rows_waiting or
 * wait_for_pictures and stop through return_waiting_rows or forget_waiting_rows.
 */
#include "core/db/waiting_media.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <iterator>

#include "core/db/aside_rows.h"
#include "core/db/row_merge.h"

namespace sorvi::db {

using namespace aside;

namespace {

// True for a row set aside (`a`, of archived_media_items) that holds nothing of the
// user's (carried_rows.h), from what was set aside with it.
constexpr std::string_view kAsideHoldsNothing = R"((
    COALESCE(a.is_protected, 0) = 0 AND a.curation_label IS NULL
    AND a.cleanup_reviewed_at IS NULL AND COALESCE(a.capture_kind_by_hand, 0) = 0
    AND NOT EXISTS (SELECT 1 FROM archived_tags t WHERE t.archive_id = a.archive_id
                    AND t.media_id = a.id)
    AND NOT EXISTS (SELECT 1 FROM archived_face_instances f WHERE f.archive_id = a.archive_id
                    AND f.media_item_id = a.id AND f.person_id IS NOT NULL)
    AND NOT EXISTS (SELECT 1 FROM archived_media_people l WHERE l.archive_id = a.archive_id
                    AND l.media_item_id = a.id)
    AND NOT EXISTS (SELECT 1 FROM people p WHERE p.cover_media_item_id = a.id)
    AND NOT EXISTS (SELECT 1 FROM archived_memory_covers c WHERE c.archive_id = a.archive_id
                    AND c.media_id = a.id)))";

// Reads by position: the order of the reads must match the ten columns that both SELECTs below
// list, with the result of kAsideHoldsNothing last.
Result<RowAside> aside_row(const Statement& row) {
  RowAside waiting;
  std::int64_t holds_nothing = 0;
  ColumnReader columns(row);
  columns.read(waiting.archive_id, &Statement::column_text);
  columns.read(waiting.content.id, &Statement::column_int);
  columns.read(waiting.content.file_path, &Statement::column_text);
  columns.read(waiting.content.file_name, &Statement::column_text);
  columns.read(waiting.content.media_type, &Statement::column_text);
  columns.read(waiting.content.file_size, &Statement::column_optional_int);
  columns.read(waiting.content.file_hash, &Statement::column_optional_text);
  columns.read(waiting.content.modified_at, &Statement::column_optional_text);
  columns.read(waiting.content.thumbnail_path, &Statement::column_optional_text);
  columns.read(holds_nothing, &Statement::column_int);
  // The SQL condition gives 1 only when every one of its checks finds nothing, so a single tag or
  // curation label makes it 0 and holds_users true.
  waiting.content.holds_users = holds_nothing == 0;
  // "gone 1700000000" without its first five characters is "1700000000", read as that number of
  // seconds. When from_chars finds no number it leaves `since` at its initial 0.
  const std::string_view since = std::string_view(waiting.archive_id).substr(kWaitingPrefix.size());
  // An id that is no number counts as set aside long ago: its wait is over.
  std::from_chars(since.data(), since.data() + since.size(), waiting.since);
  return columns.finish(std::move(waiting));
}

}  // namespace

// For 1700000000 this gives "gone 1700000000". Calls within the same second get the same id, so
// their rows form one group under it.
std::string waiting_archive_id(std::int64_t now) { return fmt::format("{}{}", kWaitingPrefix, now); }

Result<std::vector<std::int64_t>> set_rows_waiting(CatalogDb& db, std::span<const FoundRow> rows,
                                                   std::int64_t now) {
  return in_transaction<std::vector<std::int64_t>>(
      db, {}, [&](Call& call, std::vector<std::string>&) -> Result<std::vector<std::int64_t>> {
        std::vector<std::int64_t> set_aside;
        for (const FoundRow& row : rows) {
          // Asked inside the transaction that sets the row aside, so nothing else using this
          // connection can move the row between the check and set_row_aside.
          Result<Statement*> there = call.prepared(
              "SELECT 1 FROM media_items WHERE id = ?1 AND file_path = ?2", row.id, row.file_path);
          if (!there) return fail(std::move(there.error()));
          // The statement is reset before the outcome is looked at, so its read is no longer open
          // when set_row_aside changes the tables.
          Result<bool> found = (*there)->step();
          (*there)->reset();
          if (!found) return fail(std::move(found.error()));
          if (!*found) continue;  // moved or removed since it was found
          if (Status done = set_row_aside(call, waiting_archive_id(now), row.id); !done) {
            return fail(std::move(done.error()));
          }
          set_aside.push_back(row.id);
        }
        return set_aside;
      });
}

namespace {

// The rows set aside for which `condition` (over ?1) holds, in the order set aside.
Result<std::vector<RowAside>> rows_aside_where(CatalogDb& db, std::string_view condition,
                                               std::string_view value) {
  // Declared before the statement and so destroyed after it: the statement is finished while the
  // lock is still held.
  auto connection = db.lock();
  // `condition` becomes part of the SQL text and must be a literal of this file that names the
  // table as `a`; only `value` is bound.
  Result<Statement> select = connection->query(
      fmt::format("SELECT a.archive_id, a.id, a.file_path, a.file_name, a.media_type, "
                  "a.file_size, a.file_hash, a.modified_at, data_file(a.thumbnail_path), {} FROM "
                  "archived_media_items a WHERE {} ORDER BY a.rowid",
                  kAsideHoldsNothing, condition),
      value);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, aside_row);
}

}  // namespace

Result<std::vector<RowAside>> waiting_rows(CatalogDb& db) {
  // The 5 is the length of kWaitingPrefix and has to change with it, as do the 5 and 6 in
  // oldest_waiting_since.
  return rows_aside_where(db, "substr(a.archive_id, 1, 5) = ?1", kWaitingPrefix);
}

Result<std::vector<RowAside>> rows_aside(CatalogDb& db, std::string_view archive_id) {
  return rows_aside_where(db, "a.archive_id = ?1", archive_id);
}

Result<std::vector<RowAside>> rows_aside_at(CatalogDb& db, std::string_view archive_id,
                                            std::span<const std::string> paths) {
  auto connection = db.lock();
  // Prepared once and run again for each path. A path listed twice gives its rows twice, and an
  // empty list gives no rows.
  Result<Statement> select = connection->prepare(fmt::format(
      "SELECT a.archive_id, a.id, a.file_path, a.file_name, a.media_type, a.file_size, "
      "a.file_hash, a.modified_at, data_file(a.thumbnail_path), {} FROM archived_media_items a "
      "WHERE a.archive_id = ?1 AND a.file_path = ?2 ORDER BY a.rowid",
      kAsideHoldsNothing));
  if (!select) return fail(std::move(select.error()));
  std::vector<RowAside> rows;
  for (const std::string& path : paths) {
    // SQLite refuses new bindings on a statement that is part-way through its rows, so the reset
    // comes before bind_all.
    select->reset();
    if (Status bound = select->bind_all(archive_id, path); !bound) {
      return fail(std::move(bound.error()));
    }
    Result<std::vector<RowAside>> found = collect_rows(*select, aside_row);
    if (!found) return fail(std::move(found.error()));
    std::ranges::move(*found, std::back_inserter(rows));
  }
  return rows;
}

Status wait_for_pictures(CatalogDb& db, std::string_view archive_id,
                         const std::vector<std::string>& paths, std::int64_t now) {
  // The bool carries no information; it only gives the transaction a value to return. The preview
  // folder is empty because this callback lists no preview files.
  Result<bool> moved = in_transaction<bool>(
      db, {}, [&](Call& call, std::vector<std::string>&) -> Result<bool> {
        for (const std::string& path : paths) {
          Result<std::optional<std::int64_t>> id = id_set_aside(call, archive_id, path);
          if (!id) return fail(std::move(id.error()));
          // A path with nothing set aside under this archive id is passed over and does not fail
          // the batch.
          if (!*id) continue;
          if (Status done = move_row_to(call, archive_id, waiting_archive_id(now), **id); !done) {
            return fail(std::move(done.error()));
          }
        }
        return true;
      });
  if (!moved) return fail(std::move(moved.error()));
  return {};
}

Result<std::optional<std::int64_t>> oldest_waiting_since(CatalogDb& db) {
  auto connection = db.lock();
  // The cast makes MIN compare numbers: as text "1000" would sort before "999". Text that does not
  // start with a number casts to 0, the same value aside_row leaves in `since`.
  Result<Statement> select = connection->query(
      "SELECT MIN(CAST(substr(archive_id, 6) AS INTEGER)) FROM archived_media_items WHERE "
      "substr(archive_id, 1, 5) = ?1",
      kWaitingPrefix);
  if (!select) return fail(std::move(select.error()));
  Result<bool> row = select->step();
  if (!row) return fail(std::move(row.error()));
  // MIN without GROUP BY yields one row even when nothing matches, holding NULL, so the step is
  // checked only for an error.
  return select->column_optional_int(0);
}

Status return_waiting_rows(CatalogDb& db, std::span<const WaitingReturn> returns,
                           const std::filesystem::path& face_preview_dir) {
  Result<bool> returned = in_transaction<bool>(
      db, face_preview_dir, [&](Call& call, std::vector<std::string>& previews) -> Result<bool> {
        // The order of `returns` matters: a row that an earlier entry restored to a path can be
        // the one a later entry joins there.
        for (const WaitingReturn& back : returns) {
          if (!back.joins) {
            Status done = restore_row(call, back.archive_id, back.id, back.path, back.thumbnail, previews);
            if (!done) return fail(std::move(done.error()));
            continue;
          }
          Result<std::optional<std::int64_t>> into =
              optional_id(call, "SELECT id FROM media_items WHERE file_path = ?1", back.path);
          if (!into) return fail(std::move(into.error()));
          // Returning an error here also undoes the entries already handled, since they share the
          // transaction.
          if (!*into) return fail("no row at {} to join", back.path);
          // merge_row_into is given two row ids and no archive id, so the row has to be back under
          // its own id before it can be merged into the other.
          if (Status done = put_row_back(call, back.archive_id, back.id); !done) {
            return fail(std::move(done.error()));
          }
          if (Status done = merge_row_into(call.connection(), back.id, **into, previews); !done) {
            return fail(std::move(done.error()));
          }
        }
        return true;
      });
  if (!returned) return fail(std::move(returned.error()));
  return {};
}

Status forget_waiting_rows(CatalogDb& db,
                           std::span<const std::pair<std::string, std::int64_t>> rows,
                           const std::filesystem::path& face_preview_dir) {
  // The callback only gathers the preview files in `previews`; they are deleted once the lock is
  // released, so slow file work does not hold up other users of the catalogue.
  Result<bool> forgotten = in_transaction<bool>(
      db, face_preview_dir, [&](Call& call, std::vector<std::string>& previews) -> Result<bool> {
        for (const auto& [archive_id, id] : rows) {
          if (Status done = forget_for_good(call, archive_id, id, previews); !done) {
            return fail(std::move(done.error()));
          }
        }
        return true;
      });
  if (!forgotten) return fail(std::move(forgotten.error()));
  return {};
}

}  // namespace sorvi::db
