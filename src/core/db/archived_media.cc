#include "core/db/archived_media.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <span>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.h"
#include "core/db/face_previews.h"
#include "core/db/aside_rows.h"
#include "core/db_engine/id_lists.h"
#include "core/db_engine/migration_step.h"
#include "core/db/row_merge.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {

namespace aside {

// A library table and the table its rows wait in while set aside.
//
// Rows are moved out rather than flagged in place so that the library tables hold only
// what the library shows: every view, count, search, duplicate group, memory and
// person figure reads them without an "archived" filter, and none can forget one. The
// live tables' own rules keep working unchanged: the path is free for a file that
// appears there meanwhile (file_path is unique), and removing the row takes its faces
// and person links with it and clears the memory covers that pointed at it, through
// the foreign keys. The copies keep every column, so undo puts the row and what hangs
// on it back whole, under the id that was reserved for it.
struct Mirror {
  std::string_view live;
  std::string_view archived;
  std::string_view media_key;      // the column holding the media id
  std::string_view first_columns;  // of the archived table, before the copied ones
};

constexpr Mirror kMediaRows{"media_items", "archived_media_items", "id",
                            "archive_id TEXT NOT NULL, id INTEGER, file_path TEXT"};
constexpr Mirror kTags{"tags", "archived_tags", "media_id",
                       "archive_id TEXT NOT NULL, media_id INTEGER"};
constexpr Mirror kFaces{"face_instances", "archived_face_instances", "media_item_id",
                        "archive_id TEXT NOT NULL, media_item_id INTEGER, id INTEGER"};
constexpr Mirror kPersonLinks{"media_people", "archived_media_people", "media_item_id",
                              "archive_id TEXT NOT NULL, media_item_id INTEGER"};
constexpr Mirror kMirrors[] = {kMediaRows, kTags, kFaces, kPersonLinks};

constexpr std::string_view kCovers = "archived_memory_covers";

constexpr std::string_view kCreateExtras[] = {
    "CREATE TABLE IF NOT EXISTS archived_memory_covers (archive_id TEXT NOT NULL, media_id "
    "INTEGER NOT NULL, bucket_id TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS idx_archived_memory_covers ON archived_memory_covers(archive_id, "
    "media_id)",
    // Claims look rows up by path, and new ids look for the highest id set aside.
    "CREATE INDEX IF NOT EXISTS idx_archived_media_items_path ON archived_media_items(file_path)",
    "CREATE INDEX IF NOT EXISTS idx_archived_media_items_id ON archived_media_items(id)",
    "CREATE INDEX IF NOT EXISTS idx_archived_face_instances_id ON archived_face_instances(id)",
};

// Not set aside for a stored manifest: the rows of a run in progress, or of one that died.
// Rows waiting for their pictures belong to no run.
constexpr std::string_view kUnclaimed =
    "substr(archive_id, 1, 5) <> 'gone ' AND NOT EXISTS (SELECT 1 FROM operation_manifests AS "
    "o WHERE o.id = archive_id)";

std::string identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  out.push_back('"');
  return out;
}

struct Column {
  std::string name;
  std::string type;
};

Result<std::vector<Column>> columns_of(Connection& connection, std::string_view table) {
  Result<Statement> info =
      connection.prepare("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
  if (!info) return fail(std::move(info.error()));
  if (Status bound = info->bind_all(table); !bound) return fail(std::move(bound.error()));
  return collect_rows(*info, [](const Statement& row) -> Result<Column> {
    Column column;
    ColumnReader r(row);
    r.read(column.name, &Statement::column_text);
    r.read(column.type, &Statement::column_text);
    return r.finish(std::move(column));
  });
}

std::string column_list(const std::vector<std::string>& columns) {
  std::vector<std::string> parts;
  parts.reserve(columns.size());
  for (const std::string& column : columns) parts.push_back(identifier(column));
  return fmt::format("{}", fmt::join(parts, ", "));
}

Result<std::vector<std::string>> Call::shared_columns(const Mirror& mirror) {
  if (const auto found = columns_.find(mirror.live); found != columns_.end()) {
    return found->second;
  }
  Result<std::vector<Column>> live = columns_of(connection_, mirror.live);
  if (!live) return fail(std::move(live.error()));
  Result<std::vector<Column>> archived = columns_of(connection_, mirror.archived);
  if (!archived) return fail(std::move(archived.error()));
  std::vector<std::string> shared;
  for (const Column& column : *live) {
    if (std::ranges::any_of(*archived, [&](const Column& c) { return c.name == column.name; })) {
      shared.push_back(column.name);
    }
  }
  return columns_.emplace(mirror.live, std::move(shared)).first->second;
}

Status mirror_columns(Connection& connection, const Mirror& mirror) {
  if (Status made = connection.exec(
          fmt::format("CREATE TABLE IF NOT EXISTS {} ({})", mirror.archived, mirror.first_columns));
      !made) {
    return made;
  }
  Result<std::vector<Column>> live = columns_of(connection, mirror.live);
  if (!live) return fail(std::move(live.error()));
  Result<std::vector<Column>> archived = columns_of(connection, mirror.archived);
  if (!archived) return fail(std::move(archived.error()));
  for (const Column& column : *live) {
    if (std::ranges::any_of(*archived, [&](const Column& c) { return c.name == column.name; })) {
      continue;
    }
    // The type alone: a copy always brings a value, so defaults and NOT NULL add nothing.
    // Looked for again as it is added: another open may be adding it at the same time.
    Status added = migration_step(
        connection,
        [&](Connection& c) -> Result<bool> {
          Result<bool> present = has_column(c, mirror.archived, column.name);
          if (!present) return fail(std::move(present.error()));
          return !*present;
        },
        [&](Connection& c) {
          return c.exec(fmt::format("ALTER TABLE {} ADD COLUMN {} {}", mirror.archived,
                                    identifier(column.name), column.type));
        });
    if (!added) return added;
  }
  return connection.exec(fmt::format("CREATE INDEX IF NOT EXISTS idx_{0} ON {0}(archive_id, {1})",
                                     mirror.archived, mirror.media_key));
}

// Removes a library row with its tags; faces and person links go with it. Its preview
// files are added to `previews`, to be removed once the transaction is committed.
Status drop_library_row(Call& call, std::int64_t id, std::vector<std::string>& previews) {
  Result<Statement*> select = call.prepared(
      "SELECT face_preview_path FROM face_instances WHERE media_item_id = ?1 AND "
      "face_preview_path IS NOT NULL",
      id);
  if (!select) return fail(std::move(select.error()));
  Result<std::vector<std::string>> found = collect_rows(**select, text_row);
  if (!found) return fail(std::move(found.error()));
  previews.insert(previews.end(), found->begin(), found->end());
  // Tags first: their reference to the row has no delete action.
  for (std::string_view sql :
       {"DELETE FROM tags WHERE media_id = ?1", "DELETE FROM media_items WHERE id = ?1"}) {
    if (Status done = call.run(sql, id); !done) return done;
  }
  return {};
}

Status set_row_aside(Call& call, std::string_view archive_id, std::int64_t id) {
  for (const Mirror& mirror : kMirrors) {
    Result<std::vector<std::string>> columns = call.shared_columns(mirror);
    if (!columns) return fail(std::move(columns.error()));
    const std::string copy = fmt::format(
        "INSERT INTO {} (archive_id, {}) SELECT ?1, {} FROM {} WHERE {} = ?2", mirror.archived,
        column_list(*columns), column_list(*columns), mirror.live, mirror.media_key);
    if (Status done = call.run(copy, archive_id, id); !done) return done;
  }
  Status covers = call.run(
      "INSERT INTO archived_memory_covers (archive_id, media_id, bucket_id) SELECT ?1, ?2, "
      "bucket_id FROM memory_bucket_covers WHERE cover_media_id = ?2",
      archive_id, id);
  if (!covers) return covers;
  // The row's faces and person links go with it, and its memory covers become NULL.
  if (Status done = call.run("DELETE FROM tags WHERE media_id = ?1", id); !done) return done;
  return call.run("DELETE FROM media_items WHERE id = ?1", id);
}

// The rows set aside under `archive_id` for the media ids `ids` (a JSON array) are
// forgotten, with what hangs on them.
Status forget_rows(Call& call, std::string_view archive_id, const std::string& ids) {
  for (const Mirror& mirror : kMirrors) {
    Status done = call.run(
        fmt::format("DELETE FROM {} WHERE archive_id = ?1 AND {} IN (SELECT value FROM "
                    "json_each(?2))",
                    mirror.archived, mirror.media_key),
        archive_id, ids);
    if (!done) return done;
  }
  return call.run(fmt::format("DELETE FROM {} WHERE archive_id = ?1 AND media_id IN (SELECT "
                              "value FROM json_each(?2))",
                              kCovers),
                  archive_id, ids);
}

// Forgets a row set aside, its faces' preview files added to `previews` for removal
// after the commit: nothing brings it back any more.
Status forget_for_good(Call& call, std::string_view archive_id, std::int64_t id,
                       std::vector<std::string>& previews) {
  Result<Statement*> select = call.prepared(
      "SELECT face_preview_path FROM archived_face_instances WHERE archive_id = ?1 AND "
      "media_item_id = ?2 AND face_preview_path IS NOT NULL",
      archive_id, id);
  if (!select) return fail(std::move(select.error()));
  Result<std::vector<std::string>> found = collect_rows(**select, text_row);
  if (!found) return fail(std::move(found.error()));
  previews.insert(previews.end(), found->begin(), found->end());
  return forget_rows(call, archive_id, json_id_array(std::span(&id, 1)));
}

Status move_row_to(Call& call, std::string_view from_id, std::string_view to_id, std::int64_t id) {
  for (const Mirror& mirror : kMirrors) {
    Status done =
        call.run(fmt::format("UPDATE {} SET archive_id = ?2 WHERE archive_id = ?1 AND {} = ?3",
                             mirror.archived, mirror.media_key),
                 from_id, to_id, id);
    if (!done) return done;
  }
  return call.run(
      "UPDATE archived_memory_covers SET archive_id = ?2 WHERE archive_id = ?1 AND media_id = ?3",
      from_id, to_id, id);
}

// Copies the set-aside rows of one table back, those of the media ids `ids` (a JSON
// array): each keeps its own id where that is still free and takes a new one where not
// (ids of tags are not reserved). The rows keeping their ids go back in one statement,
// so that what the table's triggers do for each statement (the search index writes out
// what it holds, the changed pages are journaled) is done once for all of them rather
// than once a row. `values` replaces the copied value of a column by an expression over
// the row `a`; `when_taken` does so for a row whose id is taken, and gives its new id
// when it names "id"; `only_if` keeps rows for which it holds.
Status restore_table(Call& call, const Mirror& mirror, std::string_view archive_id,
                     const std::string& ids, const std::map<std::string, std::string>& values = {},
                     std::string_view only_if = "1",
                     const std::map<std::string, std::string>& when_taken = {}) {
  Result<std::vector<std::string>> columns = call.shared_columns(mirror);
  if (!columns) return fail(std::move(columns.error()));
  const bool has_id = std::ranges::find(*columns, "id") != columns->end();
  const auto select_of = [&](const std::vector<std::string>& names,
                             const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> parts;
    for (const std::string& name : names) {
      const auto value = overrides.find(name);
      parts.push_back(value != overrides.end() ? value->second : "a." + identifier(name));
    }
    return fmt::format("{}", fmt::join(parts, ", "));
  };
  std::vector<std::string> new_id_columns = *columns;
  if (!when_taken.contains("id")) std::erase(new_id_columns, "id");
  std::map<std::string, std::string> taken_values = values;
  for (const auto& [column, value] : when_taken) taken_values[column] = value;
  const std::string keep_ids = fmt::format(
      "INSERT INTO {} ({}) SELECT {} FROM {} AS a WHERE a.rowid IN (SELECT value FROM "
      "json_each(?1)) ORDER BY a.rowid",
      mirror.live, column_list(*columns), select_of(*columns, values), mirror.archived);
  const std::string new_id =
      fmt::format("INSERT INTO {} ({}) SELECT {} FROM {} AS a WHERE a.rowid = ?1", mirror.live,
                  column_list(new_id_columns), select_of(new_id_columns, taken_values),
                  mirror.archived);

  Result<Statement*> rows = call.prepared(
      fmt::format(
          "SELECT a.rowid, {} FROM {} AS a WHERE a.archive_id = ?1 AND a.{} IN (SELECT value "
          "FROM json_each(?2)) AND ({}) ORDER BY a.rowid",
          has_id ? "EXISTS (SELECT 1 FROM " + std::string(mirror.live) + " AS l WHERE l.id = a.id)"
                 : "0",
          mirror.archived, mirror.media_key, only_if),
      archive_id, ids);
  if (!rows) return fail(std::move(rows.error()));
  Result<std::vector<std::pair<std::int64_t, std::int64_t>>> found = collect_rows(
      **rows, [](const Statement& row) -> Result<std::pair<std::int64_t, std::int64_t>> {
        std::pair<std::int64_t, std::int64_t> value;
        ColumnReader r(row);
        r.read(value.first, &Statement::column_int);
        r.read(value.second, &Statement::column_int);
        return r.finish(value);
      });
  if (!found) return fail(std::move(found.error()));
  std::vector<std::int64_t> keeping, renewed;
  for (const auto& [rowid, taken] : *found) (taken ? renewed : keeping).push_back(rowid);
  // Rows keeping their ids go first: a new id is one past the highest in use, which
  // could otherwise be the id a later row keeps. Each new id is asked for on its own,
  // as the expression giving it sees the rows in place when its statement begins.
  if (!keeping.empty()) {
    if (Status done = call.run(keep_ids, json_id_array(keeping)); !done) return done;
  }
  for (std::int64_t rowid : renewed) {
    if (Status done = call.run(new_id, rowid); !done) return done;
  }
  return {};
}

// Inside a transaction: puts the rows of the media ids `ids` (a JSON array) set aside
// under `archive_id` back into the library with their ids, tags, faces, person links and
// memory covers, each where nothing stands in its way: the caller has made sure that no
// library row has any of the ids. `media_values` as restore_table's `values`, for the
// media rows.
Status put_rows_back(Call& call, std::string_view archive_id, const std::string& ids,
                     const std::map<std::string, std::string>& media_values) {
  if (Status row = restore_table(call, kMediaRows, archive_id, ids, media_values); !row) {
    return row;
  }
  if (Status done = restore_table(call, kTags, archive_id, ids); !done) return done;
  // A person deleted meanwhile leaves the face unnamed and drops the link to them.
  const std::string person_exists = "EXISTS (SELECT 1 FROM people AS p WHERE p.id = a.person_id)";
  // A face whose id another face took meanwhile comes back under a new id, through the
  // same guard as every new face, and without a preview: its file, named after the id,
  // is the other face's.
  Status faces = restore_table(
      call, kFaces, archive_id, ids,
      {{"person_id", fmt::format("CASE WHEN {} THEN a.person_id END", person_exists)}}, "1",
      {{"id", std::string(kNewFaceIdSql)}, {"face_preview_path", "NULL"}});
  if (!faces) return faces;
  if (Status done = restore_table(call, kPersonLinks, archive_id, ids, {}, person_exists); !done) {
    return done;
  }
  // A cover cleared by the user has no row; NULL is what removing the item left. Should
  // two of the rows have been covers of one bucket, the one set aside first takes it.
  Status covers = call.run(
      "UPDATE memory_bucket_covers SET cover_media_id = (SELECT c.media_id FROM "
      "archived_memory_covers AS c WHERE c.archive_id = ?1 AND c.bucket_id = "
      "memory_bucket_covers.bucket_id AND c.media_id IN (SELECT value FROM json_each(?2)) ORDER "
      "BY c.rowid LIMIT 1) WHERE cover_media_id IS NULL AND bucket_id IN (SELECT bucket_id FROM "
      "archived_memory_covers WHERE archive_id = ?1 AND media_id IN (SELECT value FROM "
      "json_each(?2)))",
      archive_id, ids);
  if (!covers) return covers;
  return forget_rows(call, archive_id, ids);
}

// Inside a transaction: puts the row `id` set aside under `archive_id` back into the
// library with its id, tags, faces, person links and memory covers, at a path no file
// has (returning_path), where nothing stands in its way.
Status put_row_back(Call& call, std::string_view archive_id, std::int64_t id) {
  Result<Statement*> holder = call.prepared("SELECT 1 FROM media_items WHERE id = ?1", id);
  if (!holder) return fail(std::move(holder.error()));
  Result<bool> taken = (*holder)->step();
  if (!taken) return fail(std::move(taken.error()));
  if (*taken) return fail("media id {} is taken", id);
  (*holder)->reset();
  // No file's path begins with a control character, and the id keeps it apart.
  return put_rows_back(call, archive_id, json_id_array(std::span(&id, 1)),
                       {{"file_path", "char(1) || 'returning ' || a.id"}});
}

// Whether the row `id` set aside under `archive_id` comes back to `path` just as it
// went: it was set aside from that path under that name, alone under its id, and
// neither its id nor the path is taken in the library now. Such a row goes straight
// back with put_rows_back; any other takes the long way (restore_row).
Result<bool> back_as_it_went(Call& call, std::string_view archive_id, std::int64_t id,
                             std::string_view path) {
  Result<Statement*> select = call.prepared(
      "SELECT COALESCE(a.file_path = ?3 AND a.file_name = ?4 AND (SELECT COUNT(*) FROM "
      "archived_media_items AS b WHERE b.archive_id = ?1 AND b.id = ?2) = 1 AND NOT EXISTS "
      "(SELECT 1 FROM media_items AS l WHERE l.id = ?2) AND NOT EXISTS (SELECT 1 FROM "
      "media_items AS l WHERE l.file_path = ?3), 0) FROM archived_media_items AS a WHERE "
      "a.archive_id = ?1 AND a.id = ?2",
      archive_id, id, path, last_path_component(path));
  if (!select) return fail(std::move(select.error()));
  Result<std::optional<std::int64_t>> fits = first_row(**select, int_row);
  (*select)->reset();
  if (!fits) return fail(std::move(fits.error()));
  return *fits == std::optional<std::int64_t>(1);
}

// Inside a transaction: puts the row `id` set aside under `archive_id` back at `path`.
// A row that took the path meanwhile stands for the same picture (the caller knows it
// does): it gives the row what it holds of the user's, so that nothing given to it since
// is lost, and goes. A row coming back to another path than its own takes `thumbnail`
// (none: indexing makes one).
Status restore_row(Call& call, std::string_view archive_id, std::int64_t id, std::string_view path,
                   const std::optional<std::string>& thumbnail,
                   std::vector<std::string>& previews) {
  Result<bool> straight = back_as_it_went(call, archive_id, id, path);
  if (!straight) return fail(std::move(straight.error()));
  if (*straight) return put_rows_back(call, archive_id, json_id_array(std::span(&id, 1)), {});
  Result<Statement*> old_path = call.prepared(
      "SELECT file_path FROM archived_media_items WHERE archive_id = ?1 AND id = ?2", archive_id,
      id);
  if (!old_path) return fail(std::move(old_path.error()));
  Result<std::optional<std::string>> was = first_row(**old_path, text_row);
  (*old_path)->reset();
  if (!was) return fail(std::move(was.error()));
  if (Status back = put_row_back(call, archive_id, id); !back) return back;
  Result<std::optional<std::int64_t>> newcomer =
      optional_id(call, "SELECT id FROM media_items WHERE file_path = ?1", path);
  if (!newcomer) return fail(std::move(newcomer.error()));
  if (*newcomer) {
    if (Status merged = merge_row_into(call.connection(), **newcomer, id, previews); !merged) {
      return merged;
    }
  }
  return call.run(
      "UPDATE media_items SET file_path = ?2, file_name = ?3, thumbnail_path = CASE WHEN ?4 THEN "
      "thumbnail_path ELSE stored_data_file(?5) END WHERE id = ?1",
      id, path, last_path_component(path), *was == std::optional<std::string>(path), thumbnail);
}

// Inside a transaction: puts back the rows set aside under `archive_id`, (id, path)
// each, at their paths by restore_row's rules, in the order given. Those coming back
// just as they went go together, in a few statements; the others follow one by one.
Status restore_rows(Call& call, std::string_view archive_id,
                    std::span<const std::pair<std::int64_t, std::string>> rows,
                    std::vector<std::string>& previews) {
  std::vector<std::int64_t> together;
  std::unordered_set<std::string_view> paths_taken;
  std::vector<const std::pair<std::int64_t, std::string>*> one_by_one;
  for (const auto& row : rows) {
    Result<bool> straight = back_as_it_went(call, archive_id, row.first, row.second);
    if (!straight) return fail(std::move(straight.error()));
    // A second row for one path meets the first there, as it would one by one.
    if (*straight && paths_taken.insert(row.second).second) {
      together.push_back(row.first);
    } else {
      one_by_one.push_back(&row);
    }
  }
  if (!together.empty()) {
    if (Status back = put_rows_back(call, archive_id, json_id_array(together), {}); !back) {
      return back;
    }
  }
  for (const auto* row : one_by_one) {
    if (Status done = restore_row(call, archive_id, row->first, row->second, std::nullopt, previews);
        !done) {
      return done;
    }
  }
  return {};
}

// The id of the newest row set aside under `archive_id` for `path`, if any.
Result<std::optional<std::int64_t>> id_set_aside(Call& call, std::string_view archive_id,
                                                 std::string_view path) {
  Result<Statement*> select = call.prepared(
      "SELECT id FROM archived_media_items WHERE archive_id = ?1 AND file_path = ?2 ORDER BY "
      "rowid DESC LIMIT 1",
      archive_id, path);
  if (!select) return fail(std::move(select.error()));
  Result<std::optional<std::int64_t>> id = first_row(**select, int_row);
  (*select)->reset();
  return id;
}

Result<std::vector<std::pair<std::int64_t, std::string>>> rows_set_aside(
    Call& call, std::string_view archive_id,
    std::int64_t max_rows = std::numeric_limits<std::int64_t>::max()) {
  Result<Statement*> select = call.prepared(
      "SELECT id, file_path FROM archived_media_items WHERE archive_id = ?1 ORDER BY rowid "
      "LIMIT ?2",
      archive_id, max_rows);
  if (!select) return fail(std::move(select.error()));
  return collect_rows(**select, id_text_row);
}

}  // namespace aside

using namespace aside;

Status create_archived_media_tables(Connection& connection) {
  for (const Mirror& mirror : kMirrors) {
    if (Status done = mirror_columns(connection, mirror); !done) return done;
  }
  for (std::string_view sql : kCreateExtras) {
    if (Status done = connection.exec(sql); !done) return done;
  }
  return {};
}

Result<std::int64_t> set_media_aside(CatalogDb& db, std::string_view archive_id,
                                     const std::vector<std::string>& paths) {
  return in_transaction<std::int64_t>(
      db, {}, [&](Call& call, std::vector<std::string>&) -> Result<std::int64_t> {
        std::int64_t set_aside = 0;
        for (const std::string& path : paths) {
          Result<std::optional<std::int64_t>> id =
              optional_id(call, "SELECT id FROM media_items WHERE file_path = ?1", path);
          if (!id) return fail(std::move(id.error()));
          if (!*id) continue;
          if (Status done = set_row_aside(call, archive_id, **id); !done) {
            return fail(std::move(done.error()));
          }
          ++set_aside;
        }
        return set_aside;
      });
}

Result<std::vector<std::string>> paths_set_aside(CatalogDb& db, std::string_view archive_id) {
  auto connection = db.lock();
  Call call(*connection);
  Result<std::vector<std::pair<std::int64_t, std::string>>> rows = rows_set_aside(call, archive_id);
  if (!rows) return fail(std::move(rows.error()));
  std::vector<std::string> paths;
  paths.reserve(rows->size());
  for (auto& [id, path] : *rows) paths.push_back(std::move(path));
  return paths;
}

Status claim_archived_media(CatalogDb& db, std::string_view archive_id,
                            const std::vector<std::string>& paths,
                            const std::filesystem::path& face_preview_dir) {
  Result<bool> claimed = in_transaction<bool>(
      db, face_preview_dir, [&](Call& call, std::vector<std::string>& previews) -> Result<bool> {
        const std::string earlier = fmt::format(
            "SELECT archive_id, id FROM archived_media_items WHERE file_path = ?1 AND "
            "(archive_id = ?2 OR {}) ORDER BY rowid DESC LIMIT 1",
            kUnclaimed);
        for (const std::string& path : paths) {
          Result<Statement*> select = call.prepared(earlier, path, archive_id);
          if (!select) return fail(std::move(select.error()));
          Result<std::optional<std::pair<std::string, std::int64_t>>> found = first_row(
              **select, [](const Statement& row) -> Result<std::pair<std::string, std::int64_t>> {
                std::pair<std::string, std::int64_t> value;
                ColumnReader r(row);
                r.read(value.first, &Statement::column_text);
                r.read(value.second, &Statement::column_int);
                return r.finish(std::move(value));
              });
          if (!found) return fail(std::move(found.error()));
          (*select)->reset();
          Result<std::optional<std::int64_t>> live =
              optional_id(call, "SELECT id FROM media_items WHERE file_path = ?1", path);
          if (!live) return fail(std::move(live.error()));
          Status done;
          if (*found) {
            const auto& [owner, id] = **found;
            if (owner != archive_id) done = move_row_to(call, owner, archive_id, id);
            // The path's row from before the run wins over one a scan made of the same file.
            if (done && *live) done = drop_library_row(call, **live, previews);
          } else if (*live) {
            done = set_row_aside(call, archive_id, **live);
          }
          if (!done) return fail(std::move(done.error()));
        }
        return true;
      });
  if (!claimed) return fail(std::move(claimed.error()));
  return {};
}

Result<std::optional<std::int64_t>> restore_archived_media(
    CatalogDb& db, std::string_view archive_id, std::string_view path,
    const std::filesystem::path& face_preview_dir) {
  return in_transaction<std::optional<std::int64_t>>(
      db, face_preview_dir,
      [&](Call& call, std::vector<std::string>& previews) -> Result<std::optional<std::int64_t>> {
        Result<std::optional<std::int64_t>> id = id_set_aside(call, archive_id, path);
        if (!id || !*id) return id;
        if (Status done = restore_row(call, archive_id, **id, path, std::nullopt, previews); !done) {
          return fail(std::move(done.error()));
        }
        return *id;
      });
}

Result<std::vector<std::string>> restore_archived_media_paths(
    CatalogDb& db, std::string_view archive_id, const std::vector<std::string>& paths,
    const std::filesystem::path& face_preview_dir) {
  return in_transaction<std::vector<std::string>>(
      db, face_preview_dir,
      [&](Call& call, std::vector<std::string>& previews) -> Result<std::vector<std::string>> {
        std::vector<std::string> restored;
        std::vector<std::pair<std::int64_t, std::string>> rows;
        std::unordered_set<std::string_view> seen;
        for (const std::string& path : paths) {
          // Once back, a row is no longer set aside: a path named again finds none.
          if (!seen.insert(path).second) continue;
          Result<std::optional<std::int64_t>> id = id_set_aside(call, archive_id, path);
          if (!id) return fail(std::move(id.error()));
          if (!*id) continue;
          Result<std::optional<std::int64_t>> holder =
              optional_id(call, "SELECT id FROM media_items WHERE id = ?1", **id);
          if (!holder) return fail(std::move(holder.error()));
          if (*holder) continue;  // the row waits until its id is free
          rows.emplace_back(**id, path);
          restored.push_back(path);
        }
        if (Status done = restore_rows(call, archive_id, rows, previews); !done) {
          return fail(std::move(done.error()));
        }
        return restored;
      });
}

Result<std::int64_t> restore_all_archived_media(CatalogDb& db, std::string_view archive_id,
                                                const std::filesystem::path& face_preview_dir,
                                                std::int64_t max_rows) {
  return in_transaction<std::int64_t>(
      db, face_preview_dir,
      [&](Call& call, std::vector<std::string>& previews) -> Result<std::int64_t> {
        Result<std::vector<std::pair<std::int64_t, std::string>>> rows =
            rows_set_aside(call, archive_id, max_rows);
        if (!rows) return fail(std::move(rows.error()));
        if (Status done = restore_rows(call, archive_id, *rows, previews); !done) {
          return fail(std::move(done.error()));
        }
        return static_cast<std::int64_t>(rows->size());
      });
}

Result<std::vector<std::string>> unclaimed_archive_ids(CatalogDb& db) {
  auto connection = db.lock();
  Call call(*connection);
  Result<Statement*> select =
      call.prepared(fmt::format("SELECT archive_id FROM archived_media_items WHERE {} "
                                "GROUP BY archive_id ORDER BY MIN(rowid)",
                                kUnclaimed));
  if (!select) return fail(std::move(select.error()));
  return collect_rows(**select, text_row);
}

Status drop_archived_media(CatalogDb& db, std::string_view archive_id,
                           const std::filesystem::path& face_preview_dir,
                           const std::vector<std::string>& keep) {
  Result<bool> dropped = in_transaction<bool>(
      db, face_preview_dir, [&](Call& call, std::vector<std::string>& previews) -> Result<bool> {
        Result<std::vector<std::pair<std::int64_t, std::string>>> rows =
            rows_set_aside(call, archive_id);
        if (!rows) return fail(std::move(rows.error()));
        for (const auto& [id, path] : *rows) {
          if (std::ranges::find(keep, path) != keep.end()) continue;
          if (Status done = forget_for_good(call, archive_id, id, previews); !done) {
            return fail(std::move(done.error()));
          }
        }
        return true;
      });
  if (!dropped) return fail(std::move(dropped.error()));
  return {};
}

}  // namespace sorvi::db
