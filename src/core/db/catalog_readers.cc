#include "core/db/catalog_readers.h"

#include <utility>

#include "core/db/folder_groups.h"

namespace sorvi::db {

struct CatalogReaders::Reader {
  CatalogDb db;
};

CatalogReaders::CatalogReaders(std::filesystem::path file, unsigned size)
    : file_(std::move(file)), size_(size == 0 ? 1 : size) {}

CatalogReaders::~CatalogReaders() = default;

Result<std::unique_ptr<CatalogReaders::Reader>> CatalogReaders::open_reader() const {
  Result<Connection> connection = Connection::open_read_only(file_);
  if (!connection) return fail(std::move(connection.error()));
  // The page cache of the writer's connection (catalog_db.cc): a page of the grid reads
  // more than SQLite's default 2 MiB. Nine readers do not hold nine such caches: they
  // grow only within the budget all connections share (sqlite.h).
  if (Status cache = connection->exec("PRAGMA cache_size=-32768"); !cache) {
    return fail(std::move(cache.error()));
  }
  if (Status registered = register_folder_group_function(*connection); !registered) {
    return fail(std::move(registered.error()));
  }
  return std::make_unique<Reader>(Reader{CatalogDb::read_only(std::move(*connection))});
}

Result<CatalogReaders::Lease> CatalogReaders::lease() {
  std::unique_ptr<Reader> reader;
  {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [&] { return !idle_.empty() || out_ < size_; });
    ++out_;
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
      give_back(nullptr);
      return fail(std::move(opened.error()));
    }
    reader = std::move(*opened);
  }
  Status begun = reader->db.lock()->exec("BEGIN");
  if (!begun) {
    give_back(nullptr);
    return fail(std::move(begun.error()));
  }
  return Lease(*this, std::move(reader));
}

void CatalogReaders::give_back(std::unique_ptr<Reader> reader) {
  {
    std::lock_guard lock(mutex_);
    --out_;
    if (reader) idle_.push_back(std::move(reader));
  }
  returned_.notify_one();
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

CatalogReaders::Lease::Lease(CatalogReaders& pool, std::unique_ptr<Reader> reader)
    : pool_(&pool), reader_(std::move(reader)) {}

CatalogReaders::Lease::Lease(Lease&& other) noexcept
    : pool_(other.pool_), reader_(std::move(other.reader_)) {}

CatalogReaders::Lease::~Lease() {
  if (!reader_) return;
  // A holder that panicked may have left statements part-way through their rows; the
  // read transaction ends either way. A connection that cannot be put at rest is closed.
  std::optional<Poisonable<Connection>::Guard> connection = reader_->db.lock_unless_poisoned();
  const bool at_rest = connection && (*connection)->abandon_unfinished_work().has_value();
  connection.reset();
  pool_->give_back(at_rest ? std::move(reader_) : nullptr);
}

CatalogDb& CatalogReaders::Lease::db() const { return reader_->db; }

}  // namespace sorvi::db
