#pragma once
// CatalogDb: one SQLite connection to the catalogue file behind a mutex of its own.
// Every catalogue function takes a CatalogDb, locks it for its statements and unlocks
// before returning; the lock is not re-entrant. A holder that panics poisons it; the
// next locker rolls back what the holder left unfinished (a transaction, statements
// part-way through their rows) and goes on. Only when that rollback fails does the
// poison stay, and every later catalogue call on it panics in turn.
//
// SharedDb: the running application's catalogue behind a second, outer lock in a
// reference-counted handle, shared by the command handlers and the file watcher.
// Callers take the outer lock first. A holder that panics poisons it; the next locker
// takes the catalogue back the same way (writing a line about it to standard error),
// so one failed command does not fail every later one. A lock whose catalogue could
// not be taken back stays poisoned and is answered with "poisoned lock: another task
// failed inside": going on could commit what the failed holder left half written. No
// code takes the outer lock while it holds a CatalogDb lock.
//
// CatalogDb is safe for concurrent use (through its lock); it is movable so that
// opening the catalogue can return it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <source_location>

#include "base/app_error.h"
#include "base/poisonable.h"
#include "core/db_engine/sqlite.h"

namespace sorvi::db {

class CatalogDb {
 public:
  explicit CatalogDb(Connection connection);

  // A catalogue on a connection opened read-only (catalog_readers.h). Such a connection
  // cannot reload the planner's statistics itself: it keeps those it read at open, and
  // stale_statistics() says when a connection of this process renewed them since, for
  // the owner to open it afresh.
  static CatalogDb read_only(Connection connection);
  bool stale_statistics() const;

  // Holds the connection for a stretch of statements; panics when poisoned. Statistics
  // another connection renewed since this one last looked are taken up first.
  Poisonable<Connection>::Guard lock(std::source_location where = std::source_location::current());

  // Takes the catalogue back after a holder of the outer lock panicked: whatever that
  // holder left unfinished on the connection is rolled back. False when it could not
  // be (the failure is written to standard error).
  bool take_back_after_panic();

  // The same, or none when a holder panicked and the connection could not be taken
  // back: for clean-up on a path that may be unwinding already, where a second panic
  // would end the process.
  std::optional<Poisonable<Connection>::Guard> lock_unless_poisoned();

 private:
  friend void refresh_statistics(CatalogDb& db);

// The same on a connection of the catalogue not yet held by a CatalogDb (one being
// opened); the CatalogDb made over it takes the renewed statistics up at its first lock.
void refresh_statistics(Connection& connection);

  std::unique_ptr<Poisonable<Connection>> connection_;
  // The statistics generation the connection's planner has loaded; read and written only
  // while the connection is held (fixed for a read-only one).
  std::uint64_t statistics_seen_ = 0;
  bool read_only_ = false;
};

using SharedDb = std::shared_ptr<Poisonable<CatalogDb>>;

// The handle, repaired by take_back_after_panic when a holder panicked.
SharedDb make_shared_db(CatalogDb db);

// Opens a connection to the catalogue file (creating it and its missing parent folders),
// switches on the write-ahead log (synchronous=FULL: a commit has reached the disk when
// it returns, so a power cut loses no committed change) and foreign keys, gives the
// connection a page cache of up to 32 MiB within the budget all connections share
// (sqlite.h), and makes the catalogue's SQL functions known (folder_groups.h,
// data_files.h, text_functions.h). The schema is left as the file has it: open_database
// (core/db/open_database.h) brings it to the current version. Fails with "db path has
// no parent", the file system's error for a folder that cannot be created, or the
// database's error of the failing step (the connection is then closed).
Result<Connection> open_catalog_connection(const std::filesystem::path& path);

// Makes the SQL functions every catalogue connection knows, the writer's and each
// reader's, known on this one: sorvi_folder_group (folder_groups.h), data_file and
// stored_data_file (data_files.h), sorvi_fold (text_functions.h).
Status register_catalog_functions(Connection& connection);

// Renews the query planner's statistics when the library has grown or shrunk twofold
// since they were taken, as opening does; for a job that has just changed much of the
// library (a scan). Other connections to the file take them up at their next lock:
// SQLite itself loads statistics only when a connection reads the schema afresh. A
// failure is passed over: statistics only steer plans.
void refresh_statistics(CatalogDb& db);

// The same on a connection of the catalogue not yet held by a CatalogDb (one being
// opened); the CatalogDb made over it takes the renewed statistics up at its first lock.
void refresh_statistics(Connection& connection);

}  // namespace sorvi::db
