#include "core/db/media_moves.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "core/db/face_previews.h"
#include "core/db/look_signatures.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

// Rows whose `column` is ?1 or lies below it: texts that begin with ?1 and "/" are
// exactly those from "?1/" up to, not including, "?10" ("0" follows "/"), a range the
// unique index on file_path serves.
std::string covered(std::string_view column) {
  return fmt::format("({0} = ?1 OR ({0} >= ?1 || '/' AND {0} < ?1 || '0'))", column);
}

// The preview files of the covered rows' faces.
Result<std::vector<std::string>> covered_previews(Connection& connection, std::string_view path) {
  Result<Statement> select = connection.query(
      "SELECT f.face_preview_path FROM face_instances f JOIN media_items m ON "
      "m.id = f.media_item_id WHERE f.face_preview_path IS NOT NULL AND " +
          covered("m.file_path"),
      path);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, text_row);
}

// Inside a transaction: the tags of the covered rows, then the rows.
Status delete_covered(Connection& connection, std::string_view path) {
  // Tags first: their reference to the row has no delete action.
  Status tags_gone = connection.execute(
      "DELETE FROM tags WHERE media_id IN (SELECT id FROM media_items WHERE " +
          covered("file_path") + ")",
      path);
  if (!tags_gone) return tags_gone;
  return connection.execute("DELETE FROM media_items WHERE " + covered("file_path"), path);
}

// Whether any row is covered by `path`.
Result<bool> anything_covered(Connection& connection, std::string_view path) {
  Result<Statement> any = connection.query(
      "SELECT 1 FROM media_items WHERE " + covered("file_path") + " LIMIT 1", path);
  if (!any) return fail(std::move(any.error()));
  return any->step();
}

// A covered row as a move finds it.
struct RowBeforeMove {
  std::int64_t id = 0;
  std::string file_path;
  std::string media_type;
  std::optional<std::string> thumbnail_path;
  std::optional<std::string> phash;
  std::optional<std::string> modified_at;
};

Result<RowBeforeMove> row_before_move(const Statement& row) {
  RowBeforeMove read;
  ColumnReader columns(row);
  columns.read(read.id, &Statement::column_int);
  columns.read(read.file_path, &Statement::column_text);
  columns.read(read.media_type, &Statement::column_text);
  columns.read(read.thumbnail_path, &Statement::column_optional_text);
  columns.read(read.phash, &Statement::column_optional_text);
  columns.read(read.modified_at, &Statement::column_optional_text);
  return columns.finish(std::move(read));
}

// Inside the move's transaction, after the rows took their new paths: the rows whose
// thumbnails were named after their old paths get the names of the new ones.
Result<std::vector<ThumbnailMove>> follow_thumbnails(Connection& connection,
                                                     const std::vector<RowBeforeMove>& rows,
                                                     std::string_view from, std::string_view to,
                                                     const ThumbnailNamer& thumbnail_of) {
  std::vector<ThumbnailMove> moves;
  for (const RowBeforeMove& row : rows) {
    if (!row.thumbnail_path ||
        *row.thumbnail_path != thumbnail_of(row.file_path, row.media_type)) {
      continue;
    }
    // The covered rows' paths all begin with `from`.
    const std::string moved_path = std::string(to) + row.file_path.substr(from.size());
    ThumbnailMove move{.id = row.id,
                       .from = *row.thumbnail_path,
                       .to = thumbnail_of(moved_path, row.media_type)};
    Status named = connection.execute("UPDATE media_items SET thumbnail_path = stored_data_file(?2) WHERE id = ?1",
                                      row.id, move.to);
    if (!named) return fail(std::move(named.error()));
    Status look_kept = follow_thumbnail_on(connection, row.id, row.phash, row.modified_at,
                                           row.thumbnail_path, move.to);
    if (!look_kept) return fail(std::move(look_kept.error()));
    moves.push_back(std::move(move));
  }
  return moves;
}

// Inside the transaction: the one move `from` -> `to` of move_media_rows_along. The
// face preview files of the rows it replaces are added to `previews`.
Status move_covered(Connection& connection, std::string_view from, std::string_view to,
                    const ThumbnailNamer& thumbnail_of, MovedRows& moved,
                    std::vector<std::string>& previews) {
  if (from == to) return {};
  // Nothing to move leaves `to` alone: a program that saves a file by renaming a
  // temporary file over it replaces the file, not its row.
  Result<bool> any = anything_covered(connection, from);
  if (!any) return fail(std::move(any.error()));
  if (!*any) return {};
  Result<std::vector<std::string>> replaced = covered_previews(connection, to);
  if (!replaced) return fail(std::move(replaced.error()));
  previews.insert(previews.end(), replaced->begin(), replaced->end());
  if (Status removed = delete_covered(connection, to); !removed) return removed;
  std::vector<RowBeforeMove> before;
  if (thumbnail_of) {
    Result<Statement> select = connection.query(
        "SELECT id, file_path, media_type, data_file(thumbnail_path), phash, modified_at FROM "
        "media_items WHERE " +
            covered("file_path"),
        from);
    if (!select) return fail(std::move(select.error()));
    Result<std::vector<RowBeforeMove>> read = collect_rows(*select, row_before_move);
    if (!read) return fail(std::move(read.error()));
    before = std::move(*read);
  }
  // length() and substr() both count characters, so the cut falls after `from` however
  // many bytes its characters take.
  const std::string move =
      "UPDATE media_items SET file_path = ?2 || substr(file_path, length(?1) + 1), "
      "file_name = CASE WHEN file_path = ?1 THEN ?3 ELSE file_name END, thumbnail_path = NULL "
      "WHERE " +
      covered("file_path");
  if (Status done = connection.execute(move, from, to, last_path_component(to)); !done) {
    return done;
  }
  moved.moved += connection.changes();
  if (thumbnail_of) {
    Result<std::vector<ThumbnailMove>> thumbnails =
        follow_thumbnails(connection, before, from, to, thumbnail_of);
    if (!thumbnails) return fail(std::move(thumbnails.error()));
    std::ranges::move(*thumbnails, std::back_inserter(moved.thumbnails));
  }
  return {};
}

}  // namespace

Result<MovedRows> move_media_rows(CatalogDb& db, std::string_view from, std::string_view to,
                                  const std::filesystem::path& face_preview_dir,
                                  const ThumbnailNamer& thumbnail_of) {
  const std::pair<std::string, std::string> move(from, to);
  return move_media_rows_along(db, std::span(&move, 1), face_preview_dir, thumbnail_of);
}

Result<MovedRows> move_media_rows_along(CatalogDb& db,
                                        std::span<const std::pair<std::string, std::string>> moves,
                                        const std::filesystem::path& face_preview_dir,
                                        const ThumbnailNamer& thumbnail_of) {
  // A move finds rows only where one of the moves does now (the next one's rows are the
  // last one's): without any, no write transaction is begun.
  const auto anything_to_move = [&](Connection& connection) -> Result<bool> {
    for (const auto& [from, to] : moves) {
      if (from == to) continue;
      Result<bool> any = anything_covered(connection, from);
      if (!any || *any) return any;
    }
    return false;
  };
  {
    Result<bool> found = anything_to_move(*db.lock());
    if (!found) return fail(std::move(found.error()));
    if (!*found) return MovedRows{};
  }
  MovedRows moved;
  std::vector<std::string> previews;
  {
    auto connection = db.lock();
    Result<Transaction> transaction = Transaction::begin(*connection);
    if (!transaction) return fail(std::move(transaction.error()));
    // Each move asks again now that no other connection can write: the rows may have
    // been taken along meanwhile by someone else, and then the ones at `to` are theirs.
    for (const auto& [from, to] : moves) {
      if (Status done = move_covered(*connection, from, to, thumbnail_of, moved, previews);
          !done) {
        return fail(std::move(done.error()));
      }
    }
    if (Status committed = transaction->commit(); !committed) {
      return fail(std::move(committed.error()));
    }
  }
  // The replaced rows' previews go once nothing can bring those rows back.
  remove_face_previews(previews, face_preview_dir);
  return moved;
}

Result<std::vector<std::int64_t>> media_ids_at_or_under(CatalogDb& db, std::string_view path) {
  auto connection = db.lock();
  Result<Statement> select =
      connection->query("SELECT id FROM media_items WHERE " + covered("file_path"), path);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(*select, int_row);
}

}  // namespace sorvi::db
