#include "core/db_engine/sqlite.h"

#include <limits>
#include <mutex>
#include <unordered_map>

#include <sqlite3.h>

#include "base/panic.h"

namespace sorvi::db {

namespace {

// Another connection holding the catalogue past the busy timeout is a failure the
// interface words itself (kCatalogueBusyCode); every other one is SQLite's text alone.
AppError with_busy_code(AppError error, int code) {
  const int primary = code & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    return std::move(error).with_code(kCatalogueBusyCode);
  }
  return error;
}

AppError error_of(sqlite3* db, int code) {
  if (db) return with_busy_code(AppError(sqlite3_errmsg(db)), code);
  return with_busy_code(AppError(sqlite3_errstr(code)), code);
}

// Where a text stops being valid UTF-8, in the words the catalogue's readers have
// always used: "invalid utf-8 sequence of N bytes from index I", or "incomplete utf-8
// byte sequence from index I" when the text ends inside a character. None when valid.
std::optional<std::string> utf8_error(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
      ++pos;
      continue;
    }
    std::size_t width = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      width = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      width = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // The bytes that still fit a character before the first one that does not.
    std::size_t fitting = 1;
    while (width != 0 && fitting < width) {
      if (pos + fitting >= text.size()) {
        return fmt::format("incomplete utf-8 byte sequence from index {}", pos);
      }
      const unsigned char next = byte(pos + fitting);
      const bool fits = fitting == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
      if (!fits) break;
      ++fitting;
    }
    if (width == 0 || fitting < width) {
      return fmt::format("invalid utf-8 sequence of {} bytes from index {}", fitting, pos);
    }
    pos += width;
  }
  return std::nullopt;
}

constexpr const char* kTypeNames[] = {"", "Integer", "Real", "Text", "Blob", "Null"};

std::once_flag default_budget_set;

}  // namespace

void set_catalogue_memory_budget(std::int64_t bytes) {
  // A budget set before the first open stands; the default does not replace it.
  std::call_once(default_budget_set, [] {});
  sqlite3_soft_heap_limit64(bytes);
}

// Prepared statements by their text. Statements are lent out (removed) while in use,
// so two users of one text never share a handle; a text in use twice gets a second
// handle, which is dropped when it comes back to a full slot.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 64;

  Statement::Handle take(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) return nullptr;
    Statement::Handle handle = std::move(found->second);
    statements_.erase(found);
    return handle;
  }

  void give_back(Statement::Handle handle) {
    sqlite3_reset(handle.get());
    sqlite3_clear_bindings(handle.get());
    if (statements_.size() >= kCapacity) return;  // finalised here
    std::string sql = sqlite3_sql(handle.get());
    statements_.try_emplace(std::move(sql), std::move(handle));
  }

 private:
  std::unordered_map<std::string, Statement::Handle> statements_;
};

void Connection::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Connection::Connection(sqlite3* db) : db_(db), cache_(std::make_unique<StatementCache>()) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() {
  // Cached statements must be finalised before the connection closes.
  cache_.reset();
}

Result<Connection> Connection::open(const std::filesystem::path& path) {
  return open_flags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

Result<Connection> Connection::open_read_only(const std::filesystem::path& path) {
  return open_flags(path, SQLITE_OPEN_READONLY);
}

Result<Connection> Connection::open_flags(const std::filesystem::path& path, int flags) {
  std::call_once(default_budget_set, [] { sqlite3_soft_heap_limit64(kCatalogueMemoryBudget); });
  sqlite3* raw = nullptr;
  flags |= SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Connection connection(raw);  // owns the handle even when opening failed
  if (code != SQLITE_OK) return fail(error_of(raw, code));
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  sqlite3_limit(raw, SQLITE_LIMIT_VARIABLE_NUMBER, kMaxBoundParameters);
  return connection;
}

Status Connection::exec(std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int code = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message);
  if (code == SQLITE_OK) return {};
  AppError error(message ? message : sqlite3_errstr(code));
  sqlite3_free(message);
  return fail(with_busy_code(std::move(error), code));
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const int code = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw,
                                      nullptr);
  Statement::Handle handle(raw);
  if (code != SQLITE_OK) return fail(error_of(db_.get(), code));
  return Statement(db_.get(), std::move(handle), nullptr);
}

Result<Statement> Connection::prepare_cached(std::string_view sql) {
  if (Statement::Handle handle = cache_->take(std::string(sql))) {
    return Statement(db_.get(), std::move(handle), cache_.get());
  }
  Result<Statement> statement = prepare(sql);
  if (statement) statement->cache_ = cache_.get();
  return statement;
}

std::filesystem::path Connection::file_path() const {
  const char* name = sqlite3_db_filename(db_.get(), "main");
  return name ? std::filesystem::path(name) : std::filesystem::path();
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }
int Connection::changes() const { return sqlite3_changes(db_.get()); }
std::int64_t Connection::total_changes() const { return sqlite3_total_changes64(db_.get()); }
void Connection::release_cache() {
  // Nothing to report: a page still in use merely stays.
  (void)sqlite3_db_release_memory(db_.get());
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

Result<bool> Connection::abandon_unfinished_work() {
  // Reset first: a statement still stepping would hold its read open past the rollback.
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db_.get(), nullptr); stmt != nullptr;
       stmt = sqlite3_next_stmt(db_.get(), stmt)) {
    // Its error, if any, was the failed holder's to see; resetting is all we want.
    if (sqlite3_stmt_busy(stmt)) (void)sqlite3_reset(stmt);
  }
  if (!in_transaction()) return false;
  if (Status rolled_back = exec("ROLLBACK"); !rolled_back) {
    return fail(std::move(rolled_back.error()));
  }
  return true;
}

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Statement::Statement(sqlite3* db, Handle stmt, StatementCache* cache)
    : db_(db), stmt_(std::move(stmt)), cache_(cache) {}
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() {
  if (cache_ && stmt_) cache_->give_back(std::move(stmt_));
}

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

Status Statement::bind_text(int index, std::string_view value) {
  return check(sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(),
                                   SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_blob(int index, std::string_view bytes) {
  // A zero-length blob, not NULL, even for an empty view without storage.
  return check(sqlite3_bind_blob64(stmt_.get(), index, bytes.data() ? bytes.data() : "",
                                   bytes.size(), SQLITE_TRANSIENT));
}

Status Statement::bind_value(int index, const SqlValue& value) {
  return std::visit([&](const auto& v) { return bind(index, v); }, value);
}

Result<bool> Statement::step() {
  const int code = sqlite3_step(stmt_.get());
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return fail(error_of(db_, code));
}

Status Statement::run() {
  for (;;) {
    Result<bool> row = step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
}

Statement::Type Statement::column_type(int column) const {
  return static_cast<Type>(sqlite3_column_type(stmt_.get(), column));
}

AppError Statement::type_error(int column) const {
  const char* name = sqlite3_column_name(stmt_.get(), column);
  return AppError::format("Invalid column type {} at index: {}, name: {}",
                          kTypeNames[static_cast<int>(column_type(column))], column,
                          name ? name : "");
}

Result<std::int64_t> Statement::column_int(int column) const {
  if (column_type(column) != Type::kInteger) return fail(type_error(column));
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
  if (**value < std::numeric_limits<std::int32_t>::min() ||
      **value > std::numeric_limits<std::int32_t>::max()) {
    return fail("Integer {} out of range at index {}", **value, column);
  }
  return std::optional<std::int32_t>(static_cast<std::int32_t>(**value));
}

Result<double> Statement::column_real(int column) const {
  const Type type = column_type(column);
  if (type != Type::kInteger && type != Type::kReal) return fail(type_error(column));
  return sqlite3_column_double(stmt_.get(), column);
}

Result<std::optional<double>> Statement::column_optional_real(int column) const {
  if (column_type(column) == Type::kNull) return std::optional<double>();
  Result<double> value = column_real(column);
  if (!value) return fail(std::move(value.error()));
  return std::optional<double>(*value);
}

Result<std::string> Statement::column_text(int column) const {
  Result<std::string_view> text = column_text_view(column);
  if (!text) return fail(std::move(text.error()));
  return std::string(*text);
}

std::string_view Statement::column_bytes(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_.get(), column));
  if (bytes == nullptr) return {};
  return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column))};
}

Result<std::string_view> Statement::column_text_view(int column) const {
  if (column_type(column) != Type::kText) return fail(type_error(column));
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
  const std::string_view text(bytes,
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
  if (std::optional<std::string> bad = utf8_error(text)) {
    return fail("Conversion error from type Text at index: {}, {}", column, *bad);
  }
  return text;
}

Result<std::optional<std::string>> Statement::column_optional_text(int column) const {
  if (column_type(column) == Type::kNull) return std::optional<std::string>();
  Result<std::string> text = column_text(column);
  if (!text) return fail(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

Result<std::string> Statement::column_blob(int column) const {
  if (column_type(column) != Type::kBlob) return fail(type_error(column));
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_.get(), column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column));
  return bytes ? std::string(bytes, size) : std::string();
}

namespace {

// The one savepoint name: savepoints of equal names nest, each release or roll-back
// reaching the innermost one.
constexpr std::string_view kSavepoint = "SAVEPOINT nested";
constexpr std::string_view kReleaseSavepoint = "RELEASE nested";
constexpr std::string_view kRollBackSavepoint = "ROLLBACK TO nested; RELEASE nested";

}  // namespace

Result<Transaction> Transaction::begin(Connection& connection) {
  const bool nested = connection.in_transaction();
  // A transaction that holds no write lock was begun read-only (every other one takes
  // the lock at its start): a write now would be refused whenever another connection
  // committed since its first read.
  if (nested && sqlite3_txn_state(connection.handle(), nullptr) != SQLITE_TXN_WRITE) {
    panic("a transaction that may write begun inside a read-only one");
  }
  if (Status begun = connection.exec(nested ? kSavepoint : "BEGIN IMMEDIATE"); !begun) {
    return fail(std::move(begun.error()));
  }
  return Transaction(connection, nested, false);
}

Result<Transaction> Transaction::begin_read_only(Connection& connection) {
  const bool nested = connection.in_transaction();
  if (Status begun = connection.exec(nested ? kSavepoint : "BEGIN DEFERRED"); !begun) {
    return fail(std::move(begun.error()));
  }
  return Transaction(connection, nested, true);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      nested_(other.nested_),
      read_only_(other.read_only_) {}

Transaction::~Transaction() {
  if (connection_) roll_back();
}

void Transaction::roll_back() {
  // A failed ROLLBACK leaves nothing better to do: SQLite ends the transaction itself
  // on the errors that make a rollback fail, the enclosing one included.
  if (connection_->in_transaction()) {
    (void)connection_->exec(nested_ ? kRollBackSavepoint : std::string_view("ROLLBACK"));
  }
  connection_ = nullptr;
}

Status Transaction::commit() {
  if (read_only_ && !nested_ &&
      sqlite3_txn_state(connection_->handle(), nullptr) == SQLITE_TXN_WRITE) {
    roll_back();
    panic("a read-only transaction wrote");
  }
  Status committed = connection_->exec(nested_ ? kReleaseSavepoint : std::string_view("COMMIT"));
  if (committed) {
    connection_ = nullptr;
  } else {
    roll_back();
  }
  return committed;
}

}  // namespace sorvi::db
