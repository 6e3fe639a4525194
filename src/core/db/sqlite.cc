/*
 * Wraps SQLite's C calls so that handles free themselves and failures come back as results. A
 * Connection opens the database and prepares Statements; a Statement is bound, stepped, read
 * column by column and reset before it is run again. Both turn a failing code into an error
 * through the same helper, which reads the message kept on the connection, so the text must be
 * fetched before another call on that connection replaces it. Column reads check the storage class
 * first, because SQLite would otherwise convert the value silently.
 */
#include "core/db/sqlite.h"

#include <limits>

#include <sqlite3.h>

#include "base/text.h"

namespace sorvi::db {

namespace {

// The handle's message names the actual table, column or syntax at fault, while the code alone
// gives only a general phrase. The handle is null when SQLite could not even allocate it, and then
// the code is all there is.
AppError error_of(sqlite3* db, int code) {
  if (db) return AppError(sqlite3_errmsg(db));
  return AppError(sqlite3_errstr(code));
}

}  // namespace

// The v2 close accepts null, and with statements still unfinalized it puts off the real close
// until the last of them is gone.
void Connection::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Result<Connection> Connection::open(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                    SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Connection connection(raw);  // owns the handle even when opening failed
  // The error is built while the handle is still open; the local connection closes it on return.
  if (code != SQLITE_OK) return fail(error_of(raw, code));
  sqlite3_extended_result_codes(raw, 1);
  // A call that meets another connection's lock retries for up to 5000 ms before it fails as busy.
  sqlite3_busy_timeout(raw, 5000);
  return connection;
}

// The copy supplies the terminating zero that sqlite3_exec needs and a view does not promise.
// Execution stops at the first failing statement; those before it keep their effect unless a
// transaction around them is rolled back.
Status Connection::exec(std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int code = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message);
  if (code == SQLITE_OK) return {};
  AppError error(message ? message : sqlite3_errstr(code));
  // The message was allocated by SQLite and must go back to its allocator, after the error has
  // been built from it. Freeing null does nothing.
  sqlite3_free(message);
  return fail(std::move(error));
}

// Only the first statement in the text is compiled, and SQLite's pointer to the remainder is not
// asked for. The length is passed, so the view needs no terminating zero.
Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw,
                                      nullptr);
  if (code != SQLITE_OK) return fail(error_of(db_.get(), code));
  return Statement(db_.get(), raw);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }
// Counts the rows of the latest completed INSERT, UPDATE or DELETE; other statements leave the
// number as it was, so read it straight after the write.
int Connection::changes() const { return sqlite3_changes(db_.get()); }
// SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, including a
// rollback it makes itself after some errors.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }
AppError Connection::last_error() const { return AppError(sqlite3_errmsg(db_.get())); }

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Status Statement::check(int code) const {
  if (code == SQLITE_OK) return {};
  return fail(error_of(db_, code));
}

Status Statement::bind_null(int index) { return check(sqlite3_bind_null(stmt_.get(), index)); }

Status Statement::bind_int(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(stmt_.get(), index, value));
}

Status Statement::bind_real(int index, double value) {
  return check(sqlite3_bind_double(stmt_.get(), index, value));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may end before the
// statement runs. A view whose data pointer is null binds NULL, not an empty text.
Status Statement::bind_text(int index, std::string_view value) {
  return check(sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(),
                                   SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_blob(int index, std::string_view bytes) {
  return check(sqlite3_bind_blob64(stmt_.get(), index, bytes.data(), bytes.size(),
                                   SQLITE_TRANSIENT));
}

Result<bool> Statement::step() {
  const int code = sqlite3_step(stmt_.get());
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return fail(error_of(db_, code));
}

// Rows that do come are discarded, so the statement runs to completion whatever it yields.
Status Statement::run() {
  for (;;) {
    Result<bool> row = step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
  }
}

Status Statement::reset() {
  // The result is dropped because it only repeats the failure of the last step, which step() has
  // already reported. Clearing then sets each parameter to NULL, so a value left unbound next time
  // is not carried over.
  sqlite3_reset(stmt_.get());
  return check(sqlite3_clear_bindings(stmt_.get()));
}

Statement::Type Statement::column_type(int column) const {
  return static_cast<Type>(sqlite3_column_type(stmt_.get(), column));
}

int Statement::column_count() const { return sqlite3_column_count(stmt_.get()); }

AppError Statement::column_error(int column, std::string_view wanted) const {
  // Indexed by SQLite's type codes 1 to 5; the empty entry fills the unused slot 0.
  static constexpr const char* kNames[] = {"", "Integer", "Real", "Text", "Blob", "Null"};
  const int type = sqlite3_column_type(stmt_.get(), column);
  const char* name = sqlite3_column_name(stmt_.get(), column);
  return AppError::format("Invalid column type {} at index: {}, name: {} (expected {})",
                          kNames[type], column, name ? name : "", wanted);
}

Result<std::int64_t> Statement::column_int(int column) const {
  if (column_type(column) != Type::kInteger) return fail(column_error(column, "integer"));
  return sqlite3_column_int64(stmt_.get(), column);
}

Result<std::optional<std::int64_t>> Statement::column_optional_int(int column) const {
  if (column_type(column) == Type::kNull) return std::optional<std::int64_t>();
  Result<std::int64_t> value = column_int(column);
  if (!value) return fail(std::move(value.error()));
  return std::optional<std::int64_t>(*value);
}

Result<std::optional<std::int32_t>> Statement::column_optional_int32(int column) const {
  Result<std::optional<std::int64_t>> value = column_optional_int(column);
  if (!value) return fail(std::move(value.error()));
  if (!*value) return std::optional<std::int32_t>();
  // Fails instead of cutting off high bits: 2147483647 passes, 2147483648 is an error.
  if (**value < std::numeric_limits<std::int32_t>::min() ||
      **value > std::numeric_limits<std::int32_t>::max()) {
    return fail("Integer {} out of range at index {}", **value, column);
  }
  return std::optional<std::int32_t>(static_cast<std::int32_t>(**value));
}

Result<std::optional<double>> Statement::column_optional_real(int column) const {
  switch (column_type(column)) {
    case Type::kNull: return std::optional<double>();
    // A whole number may be stored as an integer, so 3 is read as 3.0; text and blobs are refused.
    case Type::kInteger:
    case Type::kReal: return std::optional<double>(sqlite3_column_double(stmt_.get(), column));
    default: return fail(column_error(column, "real"));
  }
}

Result<std::string> Statement::column_text(int column) const {
  if (column_type(column) != Type::kText) return fail(column_error(column, "text"));
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
  // The length is asked for after the text, so it counts the UTF-8 bytes just returned, and zeros
  // inside the text are kept.
  std::string text(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
  if (!is_valid_utf8(text)) return fail("invalid utf-8 sequence at index {}", column);
  return text;
}

Result<std::optional<std::string>> Statement::column_optional_text(int column) const {
  if (column_type(column) == Type::kNull) return std::optional<std::string>();
  Result<std::string> text = column_text(column);
  if (!text) return fail(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

Result<std::optional<std::string>> Statement::column_optional_blob(int column) const {
  const Type type = column_type(column);
  if (type == Type::kNull) return std::optional<std::string>();
  if (type != Type::kBlob) return fail(column_error(column, "blob"));
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_.get(), column));
  // SQLite gives a null pointer for a blob of zero length. It becomes an empty string, distinct
  // from the empty optional of a NULL column.
  return std::optional<std::string>(
      std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column))));
}

}  // namespace sorvi::db
