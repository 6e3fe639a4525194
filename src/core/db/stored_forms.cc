#include "core/db/stored_forms.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/cores.h"
#include "base/spread_work.h"
#include "core/db/look_signatures.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db_engine/migration_step.h"
#include "core/db_engine/page_size.h"

namespace sorvi::db {
namespace {

// Rows per transaction: a few megabytes written at a time, so that a scan or a command
// waiting for the write lock waits a fraction of a second, not the whole migration.
constexpr int kRowsPerChunk = 2000;
// Past a few threads the writes, on this one, are what the migration waits for; below a
// few hundred values a thread costs more than it saves.
constexpr unsigned kMostThreads = 4;
constexpr std::size_t kValuesPerThread = 250;

// One kind of value to bring to its compact form: the rows of `table` matching
// `earlier` (SQL over the value column) are found through the partial index `index`,
// and each value becomes what `rewrite` gives, or its row goes when that gives none.
struct FormChange {
  std::string_view table;
  std::string_view key;
  std::string_view column;
  std::string_view index;
  std::string earlier;
  std::function<std::optional<std::string>(std::string_view)> rewrite;
};

// Each value rewritten, on several threads: repacking a look costs more than writing it
// back, and the migration runs while the user waits for the window.
std::vector<std::optional<std::string>> rewrite_all(
    const std::vector<std::string>& values,
    const std::function<std::optional<std::string>(std::string_view)>& rewrite) {
  std::vector<std::optional<std::string>> rewritten(values.size());
  spread_work(values.size(), std::min(usable_cores(), kMostThreads), kValuesPerThread,
              [&](std::size_t k) { rewritten[k] = rewrite(values[k]); });
  return rewritten;
}

Result<bool> any_earlier(Connection& connection, const FormChange& change) {
  Result<Statement> any = connection.prepare(fmt::format(
      "SELECT 1 FROM {} INDEXED BY {} WHERE {} LIMIT 1", change.table, change.index, change.earlier));
  if (!any) return fail(std::move(any.error()));
  Result<bool> found = any->step();
  any->reset();
  return found;
}

Result<std::int64_t> count_earlier(Connection& connection, const FormChange& change) {
  Result<Statement> count = connection.prepare(fmt::format(
      "SELECT COUNT(*) FROM {} INDEXED BY {} WHERE {}", change.table, change.index, change.earlier));
  if (!count) return fail(std::move(count.error()));
  Result<bool> row = count->step();
  if (!row) return fail(std::move(row.error()));
  Result<std::int64_t> rows = count->column_int(0);
  count->reset();
  return rows;
}

// Rewrites one chunk of the rows still in the earlier form, inside the caller's
// transaction; the number of rows it changed.
Result<std::int64_t> rewrite_chunk(Connection& connection, const FormChange& change) {
  Result<Statement> select = connection.prepare(
      fmt::format("SELECT {0}, {1} FROM {2} INDEXED BY {3} WHERE {4} ORDER BY {0} LIMIT {5}",
                  change.key, change.column, change.table, change.index, change.earlier,
                  kRowsPerChunk));
  if (!select) return fail(std::move(select.error()));
  std::vector<std::int64_t> keys;
  std::vector<std::string> values;
  for (;;) {
    Result<bool> row = select->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    Result<std::int64_t> key = select->column_int(0);
    if (!key) return fail(std::move(key.error()));
    keys.push_back(*key);
    // A blob or, for a look's source in its earlier form, a text.
    values.emplace_back(select->column_bytes(1));
  }
  select->reset();
  const std::vector<std::optional<std::string>> rewritten = rewrite_all(values, change.rewrite);
  if (!keys.empty()) {
    if (Status marked = mark_rewrite_due(connection); !marked) return fail(std::move(marked.error()));
  }
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::int64_t key = keys[k];
    const std::optional<std::string>& value = rewritten[k];
    Status written =
        value ? connection.execute(fmt::format("UPDATE {} SET {} = ?2 WHERE {} = ?1", change.table,
                                               change.column, change.key),
                                   key, Blob{*value})
              : connection.execute(
                    fmt::format("DELETE FROM {} WHERE {} = ?1", change.table, change.key), key);
    if (!written) return fail(std::move(written.error()));
  }
  return static_cast<std::int64_t>(keys.size());
}

// A table an older catalogue does not have yet holds nothing to bring.
Result<std::int64_t> bring_to_compact_form(Connection& connection, const FormChange& change,
                                           const FormProgress& progress) {
  Result<bool> exists = has_schema_object(connection, "table", change.table);
  if (!exists) return fail(std::move(exists.error()));
  if (!*exists) return std::int64_t{0};
  Status indexed = connection.exec(fmt::format("CREATE INDEX IF NOT EXISTS {} ON {}({}) WHERE {}",
                                               change.index, change.table, change.key,
                                               change.earlier));
  if (!indexed) return fail(std::move(indexed.error()));
  Result<std::int64_t> total = count_earlier(connection, change);
  if (!total) return total;
  std::int64_t done = 0;
  if (*total == 0) return done;
  for (bool more = true; more;) {
    more = false;
    Status step = migration_step(
        connection,
        [&](Connection& c) { return any_earlier(c, change); },
        [&](Connection& c) -> Status {
          Result<std::int64_t> chunk = rewrite_chunk(c, change);
          if (!chunk) return fail(std::move(chunk.error()));
          done += *chunk;
          more = *chunk > 0;
          return {};
        });
    if (!step) return fail(std::move(step.error()));
    if (more && progress) progress(std::min(done, *total), *total);
  }
  return done;
}

}  // namespace

Result<std::int64_t> repack_stored_looks(Connection& connection, std::uint8_t plain_format,
                                         const LookRepacker& repack,
                                         const FormProgress& progress) {
  return bring_to_compact_form(
      connection,
      {.table = "look_signatures",
       .key = "media_item_id",
       .column = "signature",
       .index = "idx_look_signatures_plain",
       .earlier = fmt::format("substr(signature, 1, 1) = x'{:02x}'", plain_format),
       .rewrite = repack},
      progress);
}

Result<std::int64_t> shorten_look_sources(Connection& connection, const FormProgress& progress) {
  return bring_to_compact_form(
      connection,
      {.table = "look_signatures",
       .key = "media_item_id",
       .column = "source",
       .index = "idx_look_signatures_source_text",
       .earlier = "typeof(source) = 'text'",
       .rewrite = [](std::string_view text) -> std::optional<std::string> {
         return look_source_key_of_text(text);
       }},
      progress);
}

Result<std::int64_t> halve_face_embeddings(Connection& connection, const FormProgress& progress) {
  return bring_to_compact_form(
      connection,
      {.table = "face_instances",
       .key = "id",
       .column = "embedding",
       .index = "idx_face_instances_full_embedding",
       // A half blob's length is odd; an empty one holds nothing to halve.
       .earlier = "length(embedding) % 4 = 0 AND length(embedding) > 0",
       .rewrite = [](std::string_view full) -> std::optional<std::string> {
         std::optional<std::vector<float>> vector = decode_embedding(full);
         // Every blob the index holds is a whole number of floats.
         return encode_half_embedding(*vector);
       }},
      progress);
}

}  // namespace sorvi::db
