#include "core/db/open_database.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/db/schema.h"

namespace sorvi::db {

namespace {

// How long an open waits for another process that is bringing the same file up to date.
// Its steps hold the write lock for as long as its disk takes to make them last: on a
// slow or busy disk, or over a large library, longer than one statement's busy timeout.
constexpr auto kPatienceWithAnotherMigration = std::chrono::seconds(60);
constexpr auto kPauseBeforeTryingAgain = std::chrono::milliseconds(50);

}  // namespace

Result<CatalogDb> open_database(const std::filesystem::path& path) {
  const auto give_up_at = std::chrono::steady_clock::now() + kPatienceWithAnotherMigration;
  for (;;) {
    Result<Connection> connection = open_catalog_connection(path);
    if (!connection) return fail(std::move(connection.error()));
    Status migrated = migrate_schema(*connection);
    if (migrated) {
      refresh_statistics(*connection);
      return CatalogDb(std::move(*connection));
    }
    // Every step of the migration is safe to repeat and looks before it writes, so an
    // open that found the file held by another opener tries the whole again: once the
    // other is done, what is left is to find nothing to do. Each try opens the path
    // afresh (closing the last rolls back what it left open), so that it works on the
    // file that is there now, should the file have been put in place meanwhile.
    if (migrated.error().code() != kCatalogueBusyCode ||
        std::chrono::steady_clock::now() >= give_up_at) {
      return fail(std::move(migrated.error()));
    }
    std::this_thread::sleep_for(kPauseBeforeTryingAgain);
  }
}

}  // namespace sorvi::db
