#include "core/db_engine/catalog_readers.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <utility>


namespace sorvi::db {

namespace {

// How many virtual-machine steps a statement takes between two looks at its lease's
// stop token: a look costs next to nothing, and a few thousand steps take well under a
// millisecond.
constexpr int kStepsBetweenStopChecks = 4000;

thread_local bool short_reads = false;

}  // namespace

ShortReads::ShortReads() : before_(std::exchange(short_reads, true)) {}
ShortReads::~ShortReads() { short_reads = before_; }

ReadLength current_read_length() { return short_reads ? ReadLength::kShort : ReadLength::kLong; }

struct CatalogReaders::Reader {
  CatalogDb db;
  // The stop token of the lease that holds the connection; set and read only by the
  // lease's holder, before and during its statements.
  std::stop_token stop;

  static int stop_requested(void* reader) {
    return static_cast<Reader*>(reader)->stop.stop_requested() ? 1 : 0;
  }
};

CatalogReaders::CatalogReaders(std::filesystem::path file, unsigned size, unsigned kept_for_short)
    : file_(std::move(file)),
      size_(size == 0 ? 1 : size),
      kept_for_short_(kept_for_short < size_ ? kept_for_short : size_ - 1) {}

CatalogReaders::~CatalogReaders() = default;

Result<std::unique_ptr<CatalogReaders::Reader>> CatalogReaders::open_reader() const {
  Result<Connection> connection = Connection::open_read_only(file_);
  if (!connection) return fail(std::move(connection.error()));
  // The writer's page cache (sqlite.h). Nine readers do not hold nine such caches: they
  // grow only within the budget all connections share.
  if (Status cache = connection->exec(fmt::format("PRAGMA cache_size=-{}", kConnectionCacheKiB));
      !cache) {
    return fail(std::move(cache.error()));
  }
  if (Status registered = register_catalog_functions(*connection); !registered) {
    return fail(std::move(registered.error()));
  }
  auto reader = std::make_unique<Reader>(Reader{CatalogDb::read_only(std::move(*connection)), {}});
  // The reader's address is fixed: it goes back and forth between leases as it is.
  sqlite3_progress_handler(reader->db.lock()->handle(), kStepsBetweenStopChecks,
                           &Reader::stop_requested, reader.get());
  return reader;
}

Result<CatalogReaders::Lease> CatalogReaders::lease(std::stop_token stop, ReadLength length) {
  std::unique_ptr<Reader> reader;
  {
    std::unique_lock lock(mutex_);
    const auto free = [&] {
      if (out_ >= size_) return false;
      return length == ReadLength::kShort || long_out_ < size_ - kept_for_short_;
    };
    ++waiting_;
    const bool taken = returned_.wait(lock, stop, free);
    --waiting_;
    if (!taken) return fail(AppError(std::string(kStoppedLeaseText)));
    ++out_;
    if (length == ReadLength::kLong) ++long_out_;
    if (!idle_.empty()) {
      reader = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  // From here on the lease (or give_back on a failure) accounts for the slot taken.
  if (reader && reader->db.stale_statistics()) reader.reset();
  if (!reader) {
    Result<std::unique_ptr<Reader>> opened = open_reader();
    if (!opened) {
      give_back(nullptr, length);
      return fail(std::move(opened.error()));
    }
    reader = std::move(*opened);
  }
  Status begun = reader->db.lock()->exec("BEGIN");
  if (!begun) {
    give_back(nullptr, length);
    return fail(std::move(begun.error()));
  }
  reader->stop = std::move(stop);
  return Lease(*this, std::move(reader), length);
}

void CatalogReaders::give_back(std::unique_ptr<Reader> reader, ReadLength length) {
  {
    std::lock_guard lock(mutex_);
    --out_;
    if (length == ReadLength::kLong) --long_out_;
    if (reader) idle_.push_back(std::move(reader));
  }
  // Every waiter looks again: a connection a long read cannot take may be a short one's.
  returned_.notify_all();
}

unsigned CatalogReaders::waiting() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

Result<std::uint64_t> CatalogReaders::generation() {
  std::lock_guard lock(watch_mutex_);
  if (!watch_) {
    Result<Connection> opened = Connection::open_read_only(file_);
    if (!opened) return fail(std::move(opened.error()));
    watch_ = std::make_unique<Connection>(std::move(*opened));
  }
  Result<Statement> version = watch_->query("PRAGMA data_version");
  if (!version) return fail(std::move(version.error()));
  Result<bool> row = version->step();
  if (!row) return fail(std::move(row.error()));
  Result<std::int64_t> value = *row ? version->column_int(0) : fail("no data_version");
  if (!value) return fail(std::move(value.error()));
  if (last_data_version_ != *value) {
    last_data_version_ = *value;
    ++generation_;
  }
  return generation_;
}

CatalogReaders::Lease::Lease(CatalogReaders& pool, std::unique_ptr<Reader> reader,
                             ReadLength length)
    : pool_(&pool), reader_(std::move(reader)), length_(length) {}

CatalogReaders::Lease::Lease(Lease&& other) noexcept
    : pool_(other.pool_), reader_(std::move(other.reader_)), length_(other.length_) {}

CatalogReaders::Lease::~Lease() {
  if (!reader_) return;
  // A holder that panicked may have left statements part-way through their rows; the
  // read transaction ends either way. A connection that cannot be put at rest is closed.
  // Stopped or not, the rollback that ends the transaction must run to its end.
  reader_->stop = {};
  std::optional<Poisonable<Connection>::Guard> connection = reader_->db.lock_unless_poisoned();
  const bool at_rest = connection && (*connection)->abandon_unfinished_work().has_value();
  connection.reset();
  pool_->give_back(at_rest ? std::move(reader_) : nullptr, length_);
}

CatalogDb& CatalogReaders::Lease::db() const { return reader_->db; }

}  // namespace sorvi::db
