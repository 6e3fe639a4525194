#pragma once
// A thin RAII layer over SQLite: a connection, its prepared statements (with a small
// per-connection cache of fixed statement texts), typed binds and column reads, and a
// transaction guard. Every SQLite failure becomes an AppError holding SQLite's own
// message; a column read of the wrong storage class fails with
// "Invalid column type {class} at index: {i}, name: {name}".
//
// A Connection and its Statements are used by one thread at a time; CatalogDb's mutex
// provides that. A Statement or Transaction must not outlive its Connection.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/app_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sorvi::db {

// The code of a failure because another connection held the catalogue past the busy
// timeout (SQLITE_BUSY or SQLITE_LOCKED): the interface words it in its own language.
inline constexpr std::string_view kCatalogueBusyCode = "catalogue_busy";

// The most numbered parameters one statement may bind; set on every connection at
// open, so that a statement fails the same way whatever SQLite build runs it.
inline constexpr int kMaxBoundParameters = 32766;

// What all the catalogue connections of the process together may hold in SQLite's
// memory before their page caches stop growing: one budget, not one per connection.
// A connection alone may grow its cache up to the size it asks for (the catalogue's ask
// for 32 MiB, a page of the grid reads more than SQLite's default 2 MiB), but once the
// connections together reach the budget each reuses the pages it has instead of taking
// more, and a large sort spills to a temporary file. SQLite's soft heap limit; it never
// makes an allocation fail.
inline constexpr std::int64_t kCatalogueMemoryBudget = std::int64_t{64} << 20;

// The page cache each catalogue connection asks for, in KiB (`PRAGMA cache_size` takes a
// negative figure as KiB): a page of the grid reads more than SQLite's default 2 MiB.
inline constexpr int kConnectionCacheKiB = 32 * 1024;

// Sets the budget for the whole process (the default applies from the first open on).
// Safe from any thread.
void set_catalogue_memory_budget(std::int64_t bytes);

// A value bound to a parameter: an integer, a real or a text.
using SqlValue = std::variant<std::int64_t, double, std::string>;

// Bytes bound as a BLOB (a text is bound as TEXT).
struct Blob {
  std::string_view bytes;
};

class Statement;
class StatementCache;

class Connection {
 public:
  // Opens read-write, creating the file when missing, with URI names, extended result
  // codes, a busy timeout of 5000 ms and at most kMaxBoundParameters parameters per
  // statement. SQLite's own mutex is off: the owner serialises every use.
  static Result<Connection> open(const std::filesystem::path& path);

  // The same, read-only, on a file that must exist: nothing can write through it.
  static Result<Connection> open_read_only(const std::filesystem::path& path);

  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();

  // Runs one or more statements that return no rows of interest.
  Status exec(std::string_view sql);

  // Prepares one statement, freshly.
  Result<Statement> prepare(std::string_view sql);

  // Prepares one statement, or takes the prepared one of the same text from the cache.
  // The statement goes back to the cache, reset and unbound, when it is destroyed. For
  // fixed statement texts; texts built per call (id lists) use prepare().
  Result<Statement> prepare_cached(std::string_view sql);

  // prepare_cached() with the arguments bound at parameters 1, 2, ... (see
  // Statement::bind), ready to step.
  template <class... Args>
  Result<Statement> query(std::string_view sql, const Args&... args);

  // query() stepped to its end, for statements that return no rows of interest.
  template <class... Args>
  Status execute(std::string_view sql, const Args&... args);

  // The database file the connection opened; empty for an in-memory one.
  std::filesystem::path file_path() const;

  std::int64_t last_insert_rowid() const;
  int changes() const;
  // The rows written by this connection since it opened: two equal readings tell that
  // nothing was written in between.
  std::int64_t total_changes() const;
  bool in_transaction() const;

  // Lets go of the cached pages no statement is using: after a read that filled the
  // page cache with pages no later read is likely to want.
  void release_cache();

  // Puts the connection back at rest after a holder failed part-way (a panic unwound
  // through it): resets every statement left part-way through its rows and rolls back a
  // transaction left open. True when there was a transaction to roll back. Fails with
  // the database's error when the rollback fails; the connection is then not to be
  // trusted with more work.
  Result<bool> abandon_unfinished_work();

  sqlite3* handle() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit Connection(sqlite3* db);
  static Result<Connection> open_flags(const std::filesystem::path& path, int flags);

  // Declared before the cache so that cached statements are finalised first.
  std::unique_ptr<sqlite3, Closer> db_;
  std::unique_ptr<StatementCache> cache_;  // stable address: statements point to it
};

// A prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
 public:
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  ~Statement();

  Status bind_null(int index);
  Status bind_int(int index, std::int64_t value);
  Status bind_real(int index, double value);
  Status bind_text(int index, std::string_view value);
  Status bind_blob(int index, std::string_view bytes);
  Status bind_value(int index, const SqlValue& value);

  // Binds by the value's type: integers and booleans as integers (true is 1), reals,
  // texts, Blob, SqlValue, and an absent optional as NULL.
  template <class T>
  Status bind(int index, const T& value);

  // Binds the arguments at parameters 1, 2, ... in order.
  template <class... Args>
  Status bind_all(const Args&... args) {
    int index = 0;
    Status status;
    ((status = status ? bind(++index, args) : status), ...);
    return status;
  }

  // Advances to the next row: true for a row, false when done.
  Result<bool> step();
  // Steps to the end, for statements that return no rows.
  Status run();
  // Rewinds the statement and clears its bindings.
  void reset();

  // Storage class of a column of the current row.
  enum class Type { kInteger = 1, kReal = 2, kText = 3, kBlob = 4, kNull = 5 };
  Type column_type(int column) const;

  // Typed reads of the current row. INTEGER reads as an integer; INTEGER or REAL as a
  // real; TEXT (valid UTF-8) as text; BLOB as bytes; NULL only as an absent optional.
  // Anything else fails with the column's index and name.
  Result<std::int64_t> column_int(int column) const;
  Result<std::optional<std::int64_t>> column_optional_int(int column) const;
  Result<std::optional<std::int32_t>> column_optional_int32(int column) const;
  Result<double> column_real(int column) const;
  Result<std::optional<double>> column_optional_real(int column) const;
  Result<std::string> column_text(int column) const;
  // The same without a copy: the view holds until the statement steps, is reset or goes.
  Result<std::string_view> column_text_view(int column) const;
  // The bytes of a TEXT or BLOB column as stored, unchecked (empty for NULL), for a
  // comparison that needs no valid text; valid as long as column_text_view's.
  std::string_view column_bytes(int column) const;
  Result<std::optional<std::string>> column_optional_text(int column) const;
  Result<std::string> column_blob(int column) const;

 private:
  friend class Connection;
  friend class StatementCache;
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };
  using Handle = std::unique_ptr<sqlite3_stmt, Finalizer>;
  Statement(sqlite3* db, Handle stmt, StatementCache* cache);
  Status check(int code) const;
  AppError type_error(int column) const;

  sqlite3* db_;                      // not owned
  Handle stmt_;
  StatementCache* cache_ = nullptr;  // not owned; where the statement returns, if any
};

template <class T>
Status Statement::bind(int index, const T& value) {
  if constexpr (std::is_same_v<T, std::nullopt_t>) {
    return bind_null(index);
  } else if constexpr (requires { value.has_value(); *value; }) {
    return value ? bind(index, *value) : bind_null(index);
  } else if constexpr (std::is_same_v<T, SqlValue>) {
    return bind_value(index, value);
  } else if constexpr (std::is_same_v<T, Blob>) {
    return bind_blob(index, value.bytes);
  } else if constexpr (std::is_integral_v<T>) {
    return bind_int(index, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return bind_real(index, static_cast<double>(value));
  } else {
    static_assert(std::is_convertible_v<const T&, std::string_view>, "no binding for this type");
    return bind_text(index, std::string_view(value));
  }
}

template <class... Args>
Result<Statement> Connection::query(std::string_view sql, const Args&... args) {
  Result<Statement> statement = prepare_cached(sql);
  if (!statement) return statement;
  if (Status bound = statement->bind_all(args...); !bound) return std::unexpected(std::move(bound.error()));
  return statement;
}

template <class... Args>
Status Connection::execute(std::string_view sql, const Args&... args) {
  Result<Statement> statement = query(sql, args...);
  if (!statement) return std::unexpected(std::move(statement.error()));
  return statement->run();
}

// A transaction, and the one rule of the catalogue about them: a transaction that may
// write begins with "BEGIN IMMEDIATE" (Transaction::begin), which takes the database's
// write lock at once and so waits for it within the busy timeout. Only read-only work
// begins deferred (Transaction::begin_read_only), for reads that must agree with each
// other. Up to four connections write the catalogue file at once (the shared one, the
// scan's, the enrichment job's, a script's `sorvi invoke`); a deferred transaction that
// reads and then writes cannot take the write lock once another connection has
// committed after its first read: SQLite answers "database is locked" at once, without
// waiting. Nothing else in the catalogue layer begins a transaction; a single
// statement outside one takes the write lock itself and waits for it like BEGIN
// IMMEDIATE.
//
// Inside a transaction already open on the connection a Transaction is a savepoint of
// that one instead, so that a function that writes all or nothing does so as a step of
// its caller's transaction too: its commit then only keeps its changes within the
// caller's, and its roll-back undoes only its own. Unless committed, it is rolled back
// when destroyed. A failed COMMIT is rolled back too when the connection is still
// inside the transaction (the roll-back's own failure is ignored).
//
// Writing inside a read-only transaction is a bug and panics: at the commit of a
// read-only transaction that wrote, and at the begin of a transaction that may write
// inside a read-only one.
class Transaction {
 public:
  // Begins a transaction that may write: it holds the write lock from its start.
  static Result<Transaction> begin(Connection& connection);

  // Begins a transaction that only reads: its statements see one snapshot of the file,
  // and other connections go on writing meanwhile.
  static Result<Transaction> begin_read_only(Connection& connection);

  Transaction(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  // Ends a read-only transaction too.
  Status commit();

 private:
  Transaction(Connection& connection, bool nested, bool read_only)
      : connection_(&connection), nested_(nested), read_only_(read_only) {}
  void roll_back();

  Connection* connection_;  // not owned; null once committed or rolled back
  bool nested_;             // a savepoint of a transaction opened by someone else
  bool read_only_;
};

}  // namespace sorvi::db
