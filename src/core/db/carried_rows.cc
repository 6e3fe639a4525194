/*
 * Reads what rows say of their files, and moves rows to new file paths, settling what happens when
 * another row already has the path. A batch of carries runs in one transaction: rows that take
 * each other's paths first wait at placeholder paths, then every row is carried inside its own
 * savepoint, so that one row's failure leaves the others' work standing. Each outcome is stored at
 * its carry's index. Preview files of rows that gave way are only collected along the way and
 * removed after the commit, since a rollback could not bring files back. Reads and carries use the
 * same SQL test of whether a row holds anything of the user's.
 */
#include "core/db/carried_rows.h"

#include <fmt/format.h>

#include <unordered_set>

#include "base/text.h"
#include "core/db/face_previews.h"
#include "core/db_engine/id_lists.h"
#include "core/db/look_signatures.h"
#include "core/db/row_merge.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace {

// True for a media_items row that holds nothing of the user's (carried_rows.h).
constexpr std::string_view kHoldsNothingOfTheUsers = R"((
    media_items.is_protected = 0 AND media_items.curation_label IS NULL
    AND media_items.cleanup_reviewed_at IS NULL AND media_items.capture_kind_by_hand = 0
    AND NOT EXISTS (SELECT 1 FROM tags WHERE tags.media_id = media_items.id)
    AND NOT EXISTS (SELECT 1 FROM face_instances f
                    WHERE f.media_item_id = media_items.id AND f.person_id IS NOT NULL)
    AND NOT EXISTS (SELECT 1 FROM media_people l WHERE l.media_item_id = media_items.id)
    AND NOT EXISTS (SELECT 1 FROM people p WHERE p.cover_media_item_id = media_items.id)
    AND NOT EXISTS (SELECT 1 FROM memory_bucket_covers c
                    WHERE c.cover_media_id = media_items.id)))";

// content_row reads these eight columns by position, 0 to 7, and content_and_holder_row expects
// its flag right after them, at 8; a column added here moves both.
constexpr std::string_view kContentColumns =
    "id, file_path, file_name, media_type, file_size, file_hash, modified_at, "
    "data_file(thumbnail_path)";

// The reads must follow the order of kContentColumns. They are not checked one by one: a failed
// read comes out of finish(). holds_users is not set here and keeps its default.
Result<RowContent> content_row(const Statement& row) {
  RowContent content;
  ColumnReader columns(row);
  columns.read(content.id, &Statement::column_int);
  columns.read(content.file_path, &Statement::column_text);
  columns.read(content.file_name, &Statement::column_text);
  columns.read(content.media_type, &Statement::column_text);
  columns.read(content.file_size, &Statement::column_optional_int);
  columns.read(content.file_hash, &Statement::column_optional_text);
  columns.read(content.modified_at, &Statement::column_optional_text);
  columns.read(content.thumbnail_path, &Statement::column_optional_text);
  return columns.finish(std::move(content));
}

// The content columns, then whether the row holds nothing of the user's.
Result<RowContent> content_and_holder_row(const Statement& row) {
  Result<RowContent> content = content_row(row);
  if (!content) return content;
  Result<std::int64_t> holds_nothing = row.column_int(8);
  if (!holds_nothing) return fail(std::move(holds_nothing.error()));
  // The SQL tells whether the row holds nothing, the field whether it holds something, so the
  // value is turned round: 1 becomes false, 0 becomes true.
  content->holds_users = *holds_nothing == 0;
  return content;
}

// The rows whose `column` is among `values`, with the extra condition, appended to
// `rows`; with `holders`, each told whether it holds something of the user's.
template <class T>
Status append_rows_where(CatalogDb& db, std::string_view column, std::span<const T> values,
                         std::string_view condition, bool holders,
                         std::vector<RowContent>& rows) {
  // Without this, a value given twice could fall into two chunks and its rows would be appended
  // twice.
  const std::vector<T> distinct = distinct_sorted(std::vector<T>(values.begin(), values.end()));
  // The test of the user's holdings runs several subqueries for each row, so it is left out of the
  // text when the caller does not ask for it.
  const std::string selected =
      holders ? fmt::format("{}, {}", kContentColumns, kHoldsNothingOfTheUsers)
              : std::string(kContentColumns);
  for (const std::span<const T> chunk : chunks_of(distinct)) {
    // Taken anew for each chunk, so other threads can use the connection in between; a long list
    // is therefore not one snapshot.
    auto connection = db.lock();
    Result<Statement> select = prepare_with_list(
        *connection,
        fmt::format("SELECT {} FROM media_items WHERE {} IN ({}) AND {}", selected, column,
                    placeholders(chunk.size()), condition),
        chunk);
    if (!select) return fail(std::move(select.error()));
    Result<std::vector<RowContent>> found =
        collect_rows(*select, holders ? content_and_holder_row : content_row);
    if (!found) return fail(std::move(found.error()));
    rows.insert(rows.end(), found->begin(), found->end());
  }
  return {};
}

// The selects have no ORDER BY, and rows_with_content joins two of them, so the order by id is
// made here.
void sort_by_id(std::vector<RowContent>& rows) {
  std::ranges::sort(rows, {}, &RowContent::id);
}

}  // namespace

namespace {

Result<std::vector<RowContent>> rows_of_ids(CatalogDb& db, std::span<const std::int64_t> ids,
                                            bool holders) {
  std::vector<RowContent> rows;
  // The "1" is an extra condition that is true for every row; it fills the place after AND.
  if (Status read = append_rows_where(db, "id", ids, "1", holders, rows); !read) {
    return fail(std::move(read.error()));
  }
  sort_by_id(rows);
  return rows;
}

}  // namespace

Result<std::vector<RowContent>> read_row_contents(CatalogDb& db,
                                                  std::span<const std::int64_t> ids) {
  return rows_of_ids(db, ids, true);
}

Result<std::vector<RowContent>> read_row_contents_alone(CatalogDb& db,
                                                        std::span<const std::int64_t> ids) {
  return rows_of_ids(db, ids, false);
}

Result<std::vector<RowContent>> rows_with_content(
    CatalogDb& db, std::span<const std::string> hashes,
    std::span<const std::int64_t> sizes_without_hash) {
  std::vector<RowContent> rows;
  if (Status read = append_rows_where(db, "file_hash", hashes, "1", true, rows); !read) {
    return fail(std::move(read.error()));
  }
  // Size counts only for rows without a hash. A row whose hash is known and differs is not offered
  // just because its size agrees, and as a row cannot meet both conditions, the two reads do not
  // give it twice.
  if (Status read = append_rows_where(db, "file_size", sizes_without_hash, "file_hash IS NULL",
                                      true, rows);
      !read) {
    return fail(std::move(read.error()));
  }
  sort_by_id(rows);
  return rows;
}

namespace {

// Carries one row on a connection inside a transaction; the preview files of a row
// that gave way are added to `previews`.
Result<Carried> carry_on(Connection& connection, const RowCarry& carry,
                         std::vector<std::string>& previews) {
  // Asks for the id and the old path together: a row that has been given another path, or is gone,
  // since the carry was planned is not found, and the carry ends as kMovedMeanwhile with nothing
  // written.
  Result<Statement> at_from = connection.query(
      "SELECT phash, modified_at, data_file(thumbnail_path) FROM media_items WHERE id = ?1 AND "
      "file_path = ?2",
      carry.id, carry.from);
  if (!at_from) return fail(std::move(at_from.error()));
  Result<bool> still_there = at_from->step();
  if (!still_there) return fail(std::move(still_there.error()));
  if (!*still_there) return Carried::kMovedMeanwhile;
  ColumnReader columns(*at_from);
  // Kept from before the update, which overwrites thumbnail_path; follow_thumbnail_on needs the
  // old values afterwards.
  std::optional<std::string> phash, modified_at, old_thumbnail;
  columns.read(phash, &Statement::column_optional_text);
  columns.read(modified_at, &Statement::column_optional_text);
  columns.read(old_thumbnail, &Statement::column_optional_text);
  if (Result<bool> read = columns.finish(true); !read) return fail(std::move(read.error()));

  // Looks for a row already at the new path. It must be dealt with before the update below gives
  // the path to the carried row.
  Result<Statement> at_to = connection.query(
      fmt::format("SELECT id, {} FROM media_items WHERE file_path = ?1", kHoldsNothingOfTheUsers),
      carry.to);
  if (!at_to) return fail(std::move(at_to.error()));
  Result<bool> taken = at_to->step();
  if (!taken) return fail(std::move(taken.error()));
  if (*taken) {
    Result<std::int64_t> yielding = at_to->column_int(0);
    if (!yielding) return fail(std::move(yielding.error()));
    Result<std::int64_t> holds_nothing = at_to->column_int(1);
    if (!holds_nothing) return fail(std::move(holds_nothing.error()));
    // Only a row that holds something of the user's brings when_taken into play. Say row 4 is
    // carried to the path of such a row 9: kKeepBoth ends with kTaken and changes nothing, kYield
    // merges 4 into 9 and ends there, and otherwise 9 is merged into 4, which then goes on to take
    // the path. A row 9 that holds nothing is removed whatever when_taken says.
    if (*holds_nothing == 0) {
      if (carry.when_taken == WhenTaken::kKeepBoth) return Carried::kTaken;
      if (carry.when_taken == WhenTaken::kYield) {
        if (Status yielded = merge_row_into(connection, carry.id, *yielding, previews);
            !yielded) {
          return fail(std::move(yielded.error()));
        }
        return Carried::kYielded;
      }
      if (Status absorbed = merge_row_into(connection, *yielding, carry.id, previews); !absorbed) {
        return fail(std::move(absorbed.error()));
      }
    } else if (Status removed = remove_media_row(connection, *yielding, previews); !removed) {
      return fail(std::move(removed.error()));
    }
  }
  // The file name is derived from the new path, so that the two columns cannot disagree. The
  // thumbnail is written through stored_data_file, the counterpart of the data_file it is read
  // through.
  Status carried = connection.execute(
      "UPDATE media_items SET file_path = ?2, file_name = ?3, thumbnail_path = stored_data_file(?4) "
      "WHERE id = ?1",
      carry.id, carry.to, last_path_component(carry.to), carry.thumbnail);
  if (!carried) return fail(std::move(carried.error()));
  // Without a new thumbnail there is nothing for the look to follow, and the step is skipped.
  if (carry.thumbnail) {
    Status look_kept =
        follow_thumbnail_on(connection, carry.id, phash, modified_at, old_thumbnail,
                            carry.thumbnail);
    if (!look_kept) return fail(std::move(look_kept.error()));
  }
  return Carried::kDone;
}

// Carries one row inside a savepoint: a row whose statements fail is left as it was.
Result<Carried> carry_in_savepoint(Connection& connection, const RowCarry& carry,
                                   std::vector<std::string>& previews) {
  // ROLLBACK TO undoes the work but leaves the savepoint open, which is why the failing path below
  // also releases it; otherwise it would still be open when the next row starts.
  if (Status opened = connection.exec("SAVEPOINT carry_row"); !opened) {
    return fail(std::move(opened.error()));
  }
  // A list of this row's own, joined to the batch's only once the savepoint is released. After a
  // rollback the rows that gave way are back, and their preview files must stay.
  std::vector<std::string> row_previews;
  Result<Carried> outcome = carry_on(connection, carry, row_previews);
  // kTaken and kMovedMeanwhile are outcomes, not errors, so they are released like a finished
  // carry.
  if (outcome) {
    if (Status released = connection.exec("RELEASE carry_row"); !released) {
      return fail(std::move(released.error()));
    }
    previews.insert(previews.end(), row_previews.begin(), row_previews.end());
    return outcome;
  }
  // Undoing a savepoint inside an open transaction does not fail short of a broken
  // connection, which the commit then reports.
  (void)connection.exec("ROLLBACK TO carry_row");
  (void)connection.exec("RELEASE carry_row");
  // Hands back the row's own error; the transaction stays open and the batch goes on with the next
  // row.
  return outcome;
}

}  // namespace

namespace {

// Where a row that takes another's path waits meanwhile: no file's path begins with a
// control character, and the id keeps it apart from the others set aside.
std::string set_aside_path(std::int64_t id) { return fmt::format("\x01" "carried {}", id); }

// The carries whose rows leave a path that another of them takes, or take one another
// leaves: without being set aside first, one would find the other in its way.
std::vector<bool> taking_each_others_paths(std::span<const RowCarry> carries) {
  // For a to b and b to c, the paths left are a and b, the paths taken b and c: the first carry is
  // linked because b is left, the second because b is taken. A swap links both. A carry to the
  // row's own path is linked too, so it does not meet itself as the row in its way. The sets hold
  // views into `carries`.
  std::unordered_set<std::string_view> left, taken;
  for (const RowCarry& carry : carries) {
    left.insert(carry.from);
    taken.insert(carry.to);
  }
  std::vector<bool> linked(carries.size());
  for (std::size_t i = 0; i < carries.size(); ++i) {
    linked[i] = left.contains(carries[i].to) || taken.contains(carries[i].from);
  }
  return linked;
}

// Inside the carries' transaction: each linked row is set aside, then carried from there,
// or put back where it was when it cannot go. Fails when a row could be neither: the
// whole transaction must be undone.
Status carry_linked_rows(Connection& connection, std::span<const RowCarry> carries,
                       const std::vector<bool>& linked,
                       std::vector<std::optional<Result<Carried>>>& outcomes,
                       std::vector<std::string>& previews) {
  // Indexes of the rows now waiting at a placeholder path. All are set aside before the first is
  // carried; in a single loop, the first row of a swap would still find the second at its
  // destination.
  std::vector<std::size_t> aside;
  for (std::size_t i = 0; i < carries.size(); ++i) {
    if (!linked[i]) continue;
    Status moved = connection.execute(
        "UPDATE media_items SET file_path = ?3 WHERE id = ?1 AND file_path = ?2", carries[i].id,
        carries[i].from, set_aside_path(carries[i].id));
    if (!moved) return moved;
    // No row had this id at this path, so there is nothing to carry or to put back. A second carry
    // of the same row from the same path ends here too, as the first has already set it aside.
    if (connection.changes() == 0) {
      outcomes[i] = Carried::kMovedMeanwhile;
    } else {
      aside.push_back(i);
    }
  }
  for (const std::size_t i : aside) {
    // carry_on looks for the row at its `from` path, which is now the placeholder, so it gets a
    // copy of the carry; the original path stays in `carries` for putting the row back.
    RowCarry from_aside = carries[i];
    from_aside.from = set_aside_path(from_aside.id);
    Result<Carried> outcome = carry_in_savepoint(connection, from_aside, previews);
    // In both cases the row is still at its placeholder: a failure was rolled back to the
    // savepoint, and kTaken wrote nothing. Left there, it would be committed with a path that no
    // file has.
    if (!outcome || *outcome == Carried::kTaken) {
      Status back = connection.execute(
          "UPDATE media_items SET file_path = ?2 WHERE id = ?1 AND file_path = ?3",
          carries[i].id, carries[i].from, from_aside.from);
      // The old path may by now belong to another row of the batch, and then the row has nowhere
      // to go. The caller gives up the whole transaction on this error.
      if (!back) return back;
    }
    outcomes[i] = std::move(outcome);
  }
  return {};
}

}  // namespace

std::vector<Result<Carried>> carry_media_rows(CatalogDb& db, std::span<const RowCarry> carries,
                                              const std::filesystem::path& face_preview_dir) {
  if (carries.empty()) return {};
  // Each index is filled once, a linked carry's by carry_linked_rows and the others' by the loop
  // below; the dereference at the end relies on no index being left empty.
  std::vector<std::optional<Result<Carried>>> outcomes(carries.size());
  std::vector<std::string> previews;
  {
    auto connection = db.lock();
    Result<Transaction> transaction = Transaction::begin(*connection);
    // When the batch as a whole fails, each carry gets the same error, so the caller still finds
    // one result per carry.
    if (!transaction) return {carries.size(), fail(std::move(transaction.error()))};
    const std::vector<bool> linked = taking_each_others_paths(carries);
    if (Status carried = carry_linked_rows(*connection, carries, linked, outcomes, previews);
        !carried) {
      // The transaction is undone as it goes out of scope.
      return {carries.size(), fail(std::move(carried.error()))};
    }
    for (std::size_t i = 0; i < carries.size(); ++i) {
      if (!linked[i]) outcomes[i] = carry_in_savepoint(*connection, carries[i], previews);
    }
    // A failed commit undoes every row, so the outcomes gathered so far, kDone included, are
    // dropped for the error, and the preview files are left alone.
    if (Status committed = transaction->commit(); !committed) {
      return {carries.size(), fail(std::move(committed.error()))};
    }
  }
  // Reached only after the commit, and outside the block that held the lock, so that removing
  // files does not keep other threads from the catalogue.
  remove_face_previews(previews, face_preview_dir);
  std::vector<Result<Carried>> done;
  done.reserve(outcomes.size());
  for (std::optional<Result<Carried>>& outcome : outcomes) done.push_back(std::move(*outcome));
  return done;
}

Result<Carried> carry_media_row(CatalogDb& db, const RowCarry& carry,
                                const std::filesystem::path& face_preview_dir) {
  // A batch of one gives exactly one result, on every path through carry_media_rows, so front()
  // has an element to take.
  return std::move(carry_media_rows(db, std::span(&carry, 1), face_preview_dir).front());
}

Status forget_thumbnail(CatalogDb& db, std::int64_t id, std::string_view thumbnail) {
  // Clears the path only while it is still the given thumbnail, compared in the form data_file
  // gives. If the row has another one by now, or is gone, nothing changes and the call still
  // succeeds.
  return db.lock()->execute(
      "UPDATE media_items SET thumbnail_path = NULL WHERE id = ?1 AND data_file(thumbnail_path) = ?2",
      id,
      thumbnail);
}

}  // namespace sorvi::db
