#pragma once
// CatalogReaders: a few read-only connections to the running application's catalogue
// file, for reads that need wait neither for one another nor for a writer. With the
// write-ahead log each connection reads the last committed state of the catalogue while
// another one writes, so a figure of the whole library or a text search that takes a
// second holds up no page of the grid, and no writer waits for it. Writers keep to the
// one shared connection behind SharedDb's outer lock (catalog_db.h); a reader can write
// nothing (the file is opened read-only).
//
// A lease holds one connection for a stretch of reads inside one read transaction, so
// that they all see one state of the catalogue; ending the lease ends the transaction.
// Connections are opened as leases need them, up to the pool's size; a lease asked for
// while all are out waits for one to come back. A lease taken for a call whose caller
// stops waiting (its stop token, base/call_stop.h) stops too: a statement under way
// fails with the database's "interrupted" within a few thousand of its steps, and a
// lease still waiting for a connection fails with kStoppedLeaseText. A few connections
// are kept for short reads (a page of the grid, an item and its tags): however many long
// reads (figures of the whole library, searches, tasks) are under way, they cannot take
// those, so a short read never waits behind them for a connection. A connection whose
// holder panicked is closed instead of coming back. When a connection of this process
// has renewed the planner's statistics, each reader is opened afresh at its next lease,
// since a read-only connection cannot load them itself.
//
// generation(): a number that changes whenever any connection has committed a change to
// the catalogue since it was last asked (this process's writer, a scan or enrichment
// job, `sorvi invoke` beside the application), read on a connection of its own that
// never writes (SQLite's data_version). What is worked out from a read made after the
// number was taken holds while the number stays the same.
//
// Safe for concurrent use. Leases must end before the pool goes.

#include <condition_variable>
#include <cstdint>
#include <stop_token>
#include <string_view>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

inline constexpr std::string_view kStoppedLeaseText =
    "the read was stopped: its caller no longer waits";

// What a lease is for: a short read may take any connection, a long one none of those
// kept for short reads.
enum class ReadLength { kShort, kLong };

// The reads the current thread makes while one lives are short (ReadLength::kShort):
// set by the dispatcher around a short read's command. Scoped; thread-local.
class ShortReads {
 public:
  ShortReads();
  ~ShortReads();
  ShortReads(const ShortReads&) = delete;
  ShortReads& operator=(const ShortReads&) = delete;

 private:
  bool before_;
};

// kShort while a ShortReads lives on this thread, else kLong.
ReadLength current_read_length();

class CatalogReaders {
  struct Reader;

 public:
  // Opens no connection yet; the file must exist with its schema made (open_database,
  // core/db/open_database.h).
  // `kept_for_short` of the `size` connections are kept for short reads (fewer than
  // `size`).
  CatalogReaders(std::filesystem::path file, unsigned size, unsigned kept_for_short = 0);
  CatalogReaders(const CatalogReaders&) = delete;
  CatalogReaders& operator=(const CatalogReaders&) = delete;
  ~CatalogReaders();

  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    // Ends the read transaction and gives the connection back.
    ~Lease();

    CatalogDb& db() const;

   private:
    friend class CatalogReaders;
    Lease(CatalogReaders& pool, std::unique_ptr<Reader> reader, ReadLength length);

    CatalogReaders* pool_;  // not owned; outlives the lease
    std::unique_ptr<Reader> reader_;
    ReadLength length_;
  };

  // A connection with its read transaction begun; waits while all are leased. The
  // lease's statements stop once `stop` is requested. Fails with the database's error
  // when a connection cannot be opened, or with kStoppedLeaseText when `stop` is
  // requested before a connection is free.
  Result<Lease> lease(std::stop_token stop = {}, ReadLength length = ReadLength::kShort);

  // See the header's comment. Fails with the database's error when the catalogue cannot
  // be read.
  Result<std::uint64_t> generation();

  // How many leases wait for a connection now.
  unsigned waiting();

 private:
  Result<std::unique_ptr<Reader>> open_reader() const;
  void give_back(std::unique_ptr<Reader> reader, ReadLength length);

  const std::filesystem::path file_;
  const unsigned size_;
  const unsigned kept_for_short_;

  std::mutex mutex_;
  std::condition_variable_any returned_;
  std::vector<std::unique_ptr<Reader>> idle_;  // guarded by mutex_
  unsigned out_ = 0;                           // guarded by mutex_: leased or being opened
  unsigned long_out_ = 0;                      // guarded by mutex_: of them, for long reads
  unsigned waiting_ = 0;                       // guarded by mutex_

  std::mutex watch_mutex_;
  std::unique_ptr<Connection> watch_;               // guarded by watch_mutex_
  std::optional<std::int64_t> last_data_version_;  // guarded by watch_mutex_
  std::uint64_t generation_ = 0;                   // guarded by watch_mutex_
};

}  // namespace sorvi::db
