#pragma once
// A thin RAII layer over SQLite: a connection and its prepared statements. Every
// SQLite failure becomes an AppError holding SQLite's own message.
//
// A Connection and its Statements are used by one thread at a time; CatalogDb's mutex
// provides that.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sorvi::db {

class Statement;

class Connection {
 public:
  // Opens read-write, creating the file when missing, with URI names, extended result
  // codes and a busy timeout of 5000 ms. SQLite's own mutex is off: the owner
  // serialises every use.
  static Result<Connection> open(const std::filesystem::path& path);

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) noexcept = default;

  // Runs one or more statements that return no rows of interest.
  Status exec(std::string_view sql);

  // Prepares one statement. The Statement must not outlive this Connection.
  Result<Statement> prepare(std::string_view sql);

  std::int64_t last_insert_rowid() const;
  int changes() const;
  bool in_transaction() const;

  // The error of the last failed call on this connection.
  AppError last_error() const;

  sqlite3* handle() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit Connection(sqlite3* db) : db_(db) {}

  std::unique_ptr<sqlite3, Closer> db_;
};

// A prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
 public:
  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;

  Status bind_null(int index);
  Status bind_int(int index, std::int64_t value);
  Status bind_real(int index, double value);
  Status bind_text(int index, std::string_view value);
  Status bind_blob(int index, std::string_view bytes);

  // Advances to the next row: true for a row, false when done.
  Result<bool> step();
  // Steps to the end, for statements that return no rows.
  Status run();
  Status reset();

  // Storage class of a column of the current row.
  enum class Type { kInteger = 1, kReal = 2, kText = 3, kBlob = 4, kNull = 5 };
  Type column_type(int column) const;
  int column_count() const;

  // Typed reads of the current row. A read of a value whose storage class does not
  // fit fails, as does text that is not valid UTF-8.
  Result<std::int64_t> column_int(int column) const;
  Result<std::optional<std::int64_t>> column_optional_int(int column) const;
  Result<std::optional<std::int32_t>> column_optional_int32(int column) const;
  Result<std::optional<double>> column_optional_real(int column) const;
  Result<std::string> column_text(int column) const;
  Result<std::optional<std::string>> column_optional_text(int column) const;
  Result<std::optional<std::string>> column_optional_blob(int column) const;

 private:
  friend class Connection;
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Status check(int code) const;
  AppError column_error(int column, std::string_view wanted) const;

  sqlite3* db_;  // not owned
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

}  // namespace sorvi::db
