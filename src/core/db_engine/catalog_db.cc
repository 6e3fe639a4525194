#include "core/db_engine/catalog_db.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/db_engine/data_files.h"
#include "core/db_engine/folder_groups.h"
#include "core/db_engine/page_size.h"
#include "core/db_engine/text_functions.h"

namespace sorvi::db {

namespace {

// Fewer media rows than this are read quickly whatever plan the database chooses.
constexpr std::int64_t kRowsWorthStatistics = 1000;

std::optional<std::int64_t> first_integer(Connection& connection, std::string_view sql) {
  Result<Statement> statement = connection.prepare(sql);
  if (!statement) return std::nullopt;
  Result<bool> row = statement->step();
  if (!row || !*row) return std::nullopt;
  Result<std::int64_t> value = statement->column_int(0);
  if (!value) return std::nullopt;
  return *value;
}

// The query planner chooses between walking the newest-first index and looking rows up
// by a filter's index from the statistics ANALYZE keeps; without them a media type
// looks as selective as a day. They are renewed when the library has grown or shrunk
// twofold since, which takes a tenth of a second at 100,000 items.
// Bumped whenever a connection renewed the statistics, so that the others reload them.
std::atomic<std::uint64_t> statistics_generation{1};

// True when the statistics were renewed.
bool refresh_statistics_if_stale(Connection& connection) {
  const std::optional<std::int64_t> rows =
      first_integer(connection, "SELECT COUNT(*) FROM media_items");
  if (!rows || *rows < kRowsWorthStatistics) return false;
  const std::optional<std::int64_t> analysed = first_integer(
      connection,
      "SELECT CAST(stat AS INTEGER) FROM sqlite_stat1 WHERE tbl = 'media_items' AND "
      "idx = 'sqlite_autoindex_media_items_1'");
  if (analysed && *rows <= 2 * *analysed && *analysed <= 2 * *rows) return false;
  // Statistics only steer plans: a failure (another connection holding the write lock
  // past the busy timeout, a read-only file) leaves the old plans, never a failed open.
  if (!connection.exec("ANALYZE")) return false;
  statistics_generation.fetch_add(1);
  return true;
}

}  // namespace

Status register_catalog_functions(Connection& connection) {
  if (Status registered = register_folder_group_function(connection); !registered) {
    return registered;
  }
  if (Status registered = register_data_file_functions(connection); !registered) {
    return registered;
  }
  return register_text_functions(connection);
}

Result<Connection> open_catalog_connection(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return fail("db path has no parent");
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return fail(AppError::from_error_code(error));

  Result<Connection> connection = Connection::open(path);
  if (!connection) return fail(std::move(connection.error()));
  // synchronous=FULL: a commit is on disk before it returns. With NORMAL a power cut
  // may roll back the last commits, and among them may be the operation manifest of
  // files just moved, the only record of how to move them back.
  // A page cache of 32 MiB instead of SQLite's 2 MiB: a page of 1,200 media items reads
  // more than 2 MiB of the file, so each page shown came through the operating system
  // again, a sixth of the time it took. The cache grows only as far as it is used, and
  // only while all connections together stay within their budget (sqlite.h).
  // The page size counts only for a file not made yet (page_size.h).
  Status pragmas = connection->exec(fmt::format(
      "PRAGMA page_size={};PRAGMA journal_mode=WAL;PRAGMA foreign_keys=ON;"
      "PRAGMA synchronous=FULL;PRAGMA cache_size=-{};",
      kCataloguePageSize, kConnectionCacheKiB));
  if (!pragmas) return fail(std::move(pragmas.error()));
  if (Status registered = register_catalog_functions(*connection); !registered) {
    return fail(std::move(registered.error()));
  }
  return connection;
}

CatalogDb::CatalogDb(Connection connection)
    : connection_(std::make_unique<Poisonable<Connection>>(std::move(connection))) {
  connection_->set_repair(
      [](Connection& held) { return held.abandon_unfinished_work().has_value(); });
}

CatalogDb CatalogDb::read_only(Connection connection) {
  CatalogDb db(std::move(connection));
  db.statistics_seen_ = statistics_generation.load();
  db.read_only_ = true;
  return db;
}

bool CatalogDb::stale_statistics() const {
  return read_only_ && statistics_seen_ != statistics_generation.load();
}

bool CatalogDb::take_back_after_panic() {
  // The connection's own lock repairs itself when the panic came while it was held;
  // a transaction can be left open between two holds as well, so this looks again.
  Result<Poisonable<Connection>::Guard> connection = connection_->lock();
  Result<bool> settled = connection ? (*connection)->abandon_unfinished_work()
                                    : fail(std::move(connection.error()));
  if (!settled) {
    std::fprintf(stderr, "[db] the catalogue stays closed after a panic: rollback failed: %s\n",
                 settled.error().full_text().c_str());
    return false;
  }
  std::fprintf(stderr,
               "[db] catalogue taken back after a panic; what was left unfinished is rolled "
               "back\n");
  return true;
}

SharedDb make_shared_db(CatalogDb db) {
  auto shared = std::make_shared<Poisonable<CatalogDb>>(std::move(db));
  shared->set_repair([](CatalogDb& held) { return held.take_back_after_panic(); });
  return shared;
}

Poisonable<Connection>::Guard CatalogDb::lock(std::source_location where) {
  Poisonable<Connection>::Guard guard = connection_->lock_or_panic(where);
  const std::uint64_t generation = statistics_generation.load();
  if (!read_only_ && statistics_seen_ != generation) {
    statistics_seen_ = generation;
    // "ANALYZE sqlite_schema" reads the statistics table again and nothing else. A
    // failure keeps the plans the connection had.
    (void)guard->exec("ANALYZE sqlite_schema");
  }
  return guard;
}

std::optional<Poisonable<Connection>::Guard> CatalogDb::lock_unless_poisoned() {
  Result<Poisonable<Connection>::Guard> guard = connection_->lock();
  if (!guard) return std::nullopt;
  return std::move(*guard);
}

void refresh_statistics(CatalogDb& db) {
  auto connection = db.lock();
  if (refresh_statistics_if_stale(*connection)) db.statistics_seen_ = statistics_generation.load();
}

void refresh_statistics(Connection& connection) { refresh_statistics_if_stale(connection); }

}  // namespace sorvi::db
