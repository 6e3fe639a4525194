#include "core/db/look_signatures.h"

#include <fmt/format.h>

#include "core/db/grouping_inputs.h"
#include "core/db_engine/id_lists.h"
#include "core/db_engine/row_readers.h"

namespace sorvi::db {
namespace {

// Ids go into the statement as numbered parameters, a chunk at a time.
constexpr std::size_t kIdsPerStatement = 500;

// Whether a query reads the stored looks themselves or only their first byte, the
// format of their stored form, to tell which are current.
enum class Signatures { kRead, kFormatOnly };

// Columns: id, phash, modified_at, thumbnail_path, stored source, then the signature
// or its first byte. With kFormatOnly, a look of another format than `format` counts as
// none.
Result<LookSource> read_source(const Statement& row, Signatures signatures,
                               std::uint8_t format = 0) {
  LookSource item;
  std::optional<std::string> phash, modified_at;
  ColumnReader r(row);
  r.read(item.media_item_id, &Statement::column_int);
  r.read(phash, &Statement::column_optional_text);
  r.read(modified_at, &Statement::column_optional_text);
  r.read(item.thumbnail_path, &Statement::column_optional_text);
  Result<LookSource> read = r.finish(std::move(item));
  if (!read) return read;
  read->source = look_source_key(phash, modified_at, read->thumbnail_path);
  // A source still kept as its whole text, by a build before the keys, counts by its key.
  const Statement::Type stored_type = row.column_type(4);
  const std::string_view stored = row.column_bytes(4);
  const bool same_source =
      stored_type == Statement::Type::kBlob ? stored == read->source
      : stored_type == Statement::Type::kText ? look_source_key_of_text(stored) == read->source
                                              : false;
  if (!same_source || row.column_type(5) == Statement::Type::kNull) return read;
  Result<std::string> bytes = row.column_blob(5);
  if (!bytes) return fail(std::move(bytes.error()));
  if (signatures == Signatures::kRead) {
    read->look = std::move(*bytes);
  } else if (bytes->size() == 1 && static_cast<std::uint8_t>((*bytes)[0]) == format) {
    read->look.emplace();  // current; its bytes were not asked for
  }
  return read;
}

Result<std::vector<LookSource>> load_sources(CatalogDb& db, std::span<const std::int64_t> ids,
                                             Signatures signatures, std::uint8_t format = 0) {
  std::vector<LookSource> sources;
  const std::vector<std::int64_t> wanted =
      distinct_sorted(std::vector<std::int64_t>(ids.begin(), ids.end()));
  for (std::span<const std::int64_t> chunk : chunks_of(wanted, kIdsPerStatement)) {
    auto connection = db.lock();
    Result<Statement> statement = prepare_with_list(
        *connection,
        fmt::format("SELECT m.id, m.phash, m.modified_at, data_file(m.thumbnail_path), l.source{} FROM "
                    "media_items m LEFT JOIN look_signatures l ON l.media_item_id = m.id "
                    "WHERE m.id IN ({})",
                    signatures == Signatures::kRead ? ", l.signature"
                                                    : ", substr(l.signature, 1, 1)",
                    placeholders(chunk.size())),
        chunk);
    if (!statement) return fail(std::move(statement.error()));
    Result<std::vector<LookSource>> rows =
        collect_rows(*statement, [signatures, format](const Statement& row) {
          return read_source(row, signatures, format);
        });
    if (!rows) return fail(std::move(rows.error()));
    for (LookSource& row : *rows) sources.push_back(std::move(row));
  }
  return sources;
}

}  // namespace

Result<std::vector<LookSource>> load_look_sources(CatalogDb& db,
                                                  std::span<const std::int64_t> ids) {
  return load_sources(db, ids, Signatures::kRead);
}

Result<std::vector<LookSource>> load_looks_to_take(CatalogDb& db, std::span<const std::int64_t> ids,
                                                   std::uint8_t format) {
  Result<std::vector<LookSource>> sources = load_sources(db, ids, Signatures::kFormatOnly, format);
  if (!sources) return sources;
  std::erase_if(*sources,
                [](const LookSource& source) { return source.look || !source.thumbnail_path; });
  return sources;
}

Status store_looks(CatalogDb& db, std::span<const StoredLook> looks) {
  Result<GenerationsAround> stored = store_looks_telling_generations(db, looks);
  if (!stored) return fail(std::move(stored.error()));
  return {};
}

Result<GenerationsAround> store_looks_telling_generations(CatalogDb& db,
                                                          std::span<const StoredLook> looks) {
  if (looks.empty()) return GenerationsAround{};
  auto connection = db.lock();
  // Begun immediate, the transaction holds the write lock from here: no other writer's
  // change falls between the two reads.
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  GenerationsAround around;
  Result<std::optional<std::int64_t>> before = grouping_inputs_generation_on(*connection);
  if (!before) return fail(std::move(before.error()));
  around.before = *before;
  for (const StoredLook& look : looks) {
    if (Status stored = store_look_on(*connection, look); !stored) {
      return fail(std::move(stored.error()));
    }
  }
  Result<std::optional<std::int64_t>> after = grouping_inputs_generation_on(*connection);
  if (!after) return fail(std::move(after.error()));
  around.after = *after;
  if (Status committed = transaction->commit(); !committed) {
    return fail(std::move(committed.error()));
  }
  return around;
}

Status store_look_on(Connection& connection, const StoredLook& look) {
  return connection.execute(
      "INSERT INTO look_signatures (media_item_id, source, signature) VALUES (?1, ?2, ?3)\n"
      "ON CONFLICT(media_item_id) DO UPDATE SET source = excluded.source,\n"
      "signature = excluded.signature",
      look.media_item_id, Blob{look.source}, Blob{look.look});
}

Status follow_thumbnail_on(Connection& connection, std::int64_t media_item_id,
                           const std::optional<std::string>& phash,
                           const std::optional<std::string>& modified_at,
                           const std::optional<std::string>& old_thumbnail,
                           const std::optional<std::string>& new_thumbnail) {
  // The old source as a key, or as the whole text a build before the keys stored.
  const std::string old_text = look_source_text(phash, modified_at, old_thumbnail);
  return connection.execute(
      "UPDATE look_signatures SET source = ?3 WHERE media_item_id = ?1 AND source IN (?2, ?4)",
      media_item_id, Blob{look_source_key_of_text(old_text)},
      Blob{look_source_key(phash, modified_at, new_thumbnail)}, old_text);
}

std::string look_source_text(const std::optional<std::string>& phash,
                             const std::optional<std::string>& modified_at,
                             const std::optional<std::string>& thumbnail_path) {
  // The parts are joined by a character that no hash, time or path text holds.
  return fmt::format("{}\x1f{}\x1f{}", phash.value_or(""), modified_at.value_or(""),
                     thumbnail_path.value_or(""));
}

std::string look_source_key_of_text(std::string_view text) {
  // FNV-1a: fixed for good, as keys stored by one build are compared by the next.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  std::string key(kLookSourceKeyBytes, '\0');
  for (std::size_t k = 0; k < kLookSourceKeyBytes; ++k) {
    key[k] = static_cast<char>((hash >> (8 * k)) & 0xFF);
  }
  return key;
}

std::string look_source_key(const std::optional<std::string>& phash,
                            const std::optional<std::string>& modified_at,
                            const std::optional<std::string>& thumbnail_path) {
  return look_source_key_of_text(look_source_text(phash, modified_at, thumbnail_path));
}

}  // namespace sorvi::db
