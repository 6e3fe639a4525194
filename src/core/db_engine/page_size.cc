#include "core/db_engine/page_size.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/db_engine/sqlite.h"

namespace sorvi::db {

namespace {

namespace fs = std::filesystem;

// A file a quarter or more of whose pages are free, and at least this much, is worth
// rewriting: a smaller one is rewritten in moments but gives back little.
constexpr std::int64_t kFreeShareDenominator = 4;
constexpr std::int64_t kFewestFreeBytes = std::int64_t{64} << 20;

// A table whose presence marks the catalogue as worth rewriting (mark_rewrite_due).
constexpr std::string_view kRewriteDueTable = "catalogue_rewrite_due";

// What the rewrite must find again in the new file, table by table.
constexpr std::array kCountedTables = {"media_items", "face_instances", "look_signatures", "tags",
                                       "people"};

Result<std::int64_t> first_integer(Connection& connection, std::string_view sql) {
  Result<Statement> statement = connection.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  Result<bool> row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail("{} gave no row", sql);
  return statement->column_int(0);
}

Result<std::string> first_text(Connection& connection, std::string_view sql) {
  Result<Statement> statement = connection.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  Result<bool> row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail("{} gave no row", sql);
  return statement->column_text(0);
}

// The rows of each counted table the file holds, -1 for a table it lacks.
Result<std::vector<std::int64_t>> row_counts(Connection& connection) {
  std::vector<std::int64_t> counts;
  for (const char* table : kCountedTables) {
    Result<std::int64_t> present = first_integer(
        connection,
        fmt::format("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '{}'", table));
    if (!present) return fail(std::move(present.error()));
    if (*present == 0) {
      counts.push_back(-1);
      continue;
    }
    Result<std::int64_t> rows = first_integer(connection, fmt::format("SELECT COUNT(*) FROM {}", table));
    if (!rows) return fail(std::move(rows.error()));
    counts.push_back(*rows);
  }
  return counts;
}

Status sync_path(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) return fail_errno(error);
  return {};
}

// Calls the progress function every second with the copy's size, until stopped.
class ProgressWatch {
 public:
  ProgressWatch(const PageSizeUpgrade& options, fs::path copy, std::uint64_t old_size)
      : thread_([this, &options, copy = std::move(copy), old_size] {
          std::unique_lock lock(mutex_);
          while (!stopped_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
            std::error_code ignored;  // a copy not begun yet has written nothing
            const std::uintmax_t written = fs::file_size(copy, ignored);
            if (options.progress) options.progress({ignored ? 0 : written, old_size});
          }
        }) {}
  ~ProgressWatch() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace

Result<bool> rewrite_is_due(Connection& connection) {
  Result<std::int64_t> page_size = first_integer(connection, "PRAGMA page_size");
  if (!page_size) return fail(std::move(page_size.error()));
  if (*page_size < kCataloguePageSize) return true;
  Result<std::int64_t> pages = first_integer(connection, "PRAGMA page_count");
  if (!pages) return fail(std::move(pages.error()));
  Result<std::int64_t> free_pages = first_integer(connection, "PRAGMA freelist_count");
  if (!free_pages) return fail(std::move(free_pages.error()));
  if (*free_pages * kFreeShareDenominator >= *pages && *free_pages * *page_size >= kFewestFreeBytes) {
    return true;
  }
  Result<std::int64_t> marks = first_integer(
      connection, fmt::format("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '{}'",
                              kRewriteDueTable));
  if (!marks) return fail(std::move(marks.error()));
  return *marks > 0;
}

Status mark_rewrite_due(Connection& connection) {
  return connection.exec(fmt::format("CREATE TABLE IF NOT EXISTS {} (id INTEGER PRIMARY KEY)",
                                     kRewriteDueTable));
}

Result<bool> upgrade_page_size(const fs::path& path, const PageSizeUpgrade& options) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  const fs::path copy = path.string() + ".pages";
  fs::remove(copy, error);  // what an interrupted rewrite left
  if (error) return fail(AppError::from_error_code(error));

  Result<Connection> old = Connection::open(path);
  if (!old) return fail(std::move(old.error()));
  Result<bool> due = rewrite_is_due(*old);
  if (!due) return fail(std::move(due.error()));
  if (!*due) return false;

  const std::uintmax_t old_size = fs::file_size(path, error);
  if (error) return fail(AppError::from_error_code(error));
  struct statvfs disk {};
  if (::statvfs(path.parent_path().c_str(), &disk) == 0 &&
      static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize < old_size + (64u << 20)) {
    return fail("not enough free space to rewrite the catalogue: it takes {} MB",
                old_size >> 20);
  }

  // Leaving the write-ahead log needs the file alone: with another connection on it the
  // switch fails at once (no waiting for it), and the rewrite waits for a start that
  // finds it alone. The log's content goes into the file on the way.
  if (Status now = old->exec("PRAGMA busy_timeout=0"); !now) return fail(std::move(now.error()));
  Result<std::string> mode = first_text(*old, "PRAGMA journal_mode=DELETE");
  if (!mode || *mode != "delete") return false;
  if (Status waits = old->exec("PRAGMA busy_timeout=5000"); !waits) return fail(std::move(waits.error()));
  // From the first read on, this connection keeps its lock on the file: no other
  // connection writes it until this one closes.
  if (Status held = old->exec("PRAGMA locking_mode=EXCLUSIVE"); !held) return fail(std::move(held.error()));
  Result<std::vector<std::int64_t>> rows = row_counts(*old);
  if (!rows) return fail(std::move(rows.error()));

  {
    const ProgressWatch watch(options, copy, old_size);
    // The page size set on the old file applies to the copy VACUUM INTO makes.
    Status sized = old->exec(fmt::format("PRAGMA page_size={}", kCataloguePageSize));
    if (!sized) return fail(std::move(sized.error()));
    Status copied = old->execute("VACUUM INTO ?1", copy.string());
    if (!copied) {
      fs::remove(copy, error);
      return fail(std::move(copied.error()));
    }
  }
  // The copy is the rewrite the mark asked for; it is nobody's catalogue yet.
  {
    Result<Connection> fresh = Connection::open(copy);
    Status unmarked = fresh ? fresh->exec(fmt::format("DROP TABLE IF EXISTS {}", kRewriteDueTable))
                            : fail(std::move(fresh.error()));
    if (!unmarked) {
      fs::remove(copy, error);
      return fail(std::move(unmarked.error()));
    }
  }
  // SQLite does not sync the file VACUUM INTO writes: it must be on the disk before it
  // takes the catalogue's name.
  if (Status synced = sync_path(copy, O_RDONLY); !synced) {
    fs::remove(copy, error);
    return fail(std::move(synced.error()));
  }
  {
    Result<Connection> fresh = Connection::open_read_only(copy);
    Result<std::int64_t> fresh_size =
        fresh ? first_integer(*fresh, "PRAGMA page_size") : fail(std::move(fresh.error()));
    Result<std::vector<std::int64_t>> fresh_rows =
        fresh_size ? row_counts(*fresh) : fail(std::move(fresh_size.error()));
    if (!fresh_rows || *fresh_size != kCataloguePageSize || *fresh_rows != *rows) {
      fs::remove(copy, error);
      if (!fresh_rows) return fail(std::move(fresh_rows.error()));
      return fail("the rewritten catalogue does not hold the rows of the old one");
    }
  }
  fs::rename(copy, path, error);
  if (error) {
    std::error_code ignored;  // the copy is only in the way now
    fs::remove(copy, ignored);
    return fail(AppError::from_error_code(error));
  }
  // The rename is on the disk once its folder is; a failure here still leaves the old or
  // the new file whole under the name.
  (void)sync_path(path.parent_path(), O_RDONLY | O_DIRECTORY);
  // A writer that opened the old file meanwhile is waiting for this connection's lock:
  // held until it gives up, it never writes to the file the rename replaced.
  std::this_thread::sleep_for(options.hold_after);
  return true;
}

}  // namespace sorvi::db
