#include "core/db_engine/catalog_readers.h"

#include <chrono>
#include <future>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/db/catalog_fixture.h"
#include "core/db/library_roots.h"

namespace sorvi::db {
namespace {

class CatalogReadersTest : public testing::CatalogTest {
 protected:
  std::string read_count(CatalogDb& reader) {
    auto connection = reader.lock();
    Result<Statement> count = connection->prepare("SELECT COUNT(*) FROM library_roots");
    if (!count) return count.error().full_text();
    Result<bool> row = count->step();
    return row && *row ? std::to_string(*count->column_int(0)) : "no row";
  }

  CatalogReaders readers_{dir_.path() / "sorvi.db", 2};
};

// A read on a reader sees what was committed, never what the writer has under way, and
// keeps seeing the state it began with until its lease ends.
TEST_F(CatalogReadersTest, ALeaseReadsOneCommittedStateBesideAWriter) {
  ASSERT_TRUE(add_library_root(db_, "/a"));
  Result<CatalogReaders::Lease> lease = readers_.lease();
  ASSERT_TRUE(lease) << lease.error().full_text();
  EXPECT_EQ(read_count(lease->db()), "1");

  sql("BEGIN IMMEDIATE");
  ASSERT_TRUE(add_library_root(db_, "/b"));
  {
    Result<CatalogReaders::Lease> beside = readers_.lease();
    ASSERT_TRUE(beside);
    EXPECT_EQ(read_count(beside->db()), "1");
  }
  sql("COMMIT");
  EXPECT_EQ(read_count(lease->db()), "1");  // the state the lease began with
  Result<CatalogReaders::Lease> later = readers_.lease();
  ASSERT_TRUE(later);
  EXPECT_EQ(read_count(later->db()), "2");
}

TEST_F(CatalogReadersTest, NothingCanBeWrittenThroughALease) {
  for (int lease_again = 0; lease_again < 2; ++lease_again) {
    // The second time on the same connection, come back at rest.
    Result<CatalogReaders::Lease> lease = readers_.lease();
    ASSERT_TRUE(lease);
    EXPECT_FALSE(add_library_root(lease->db(), "/written"));
    EXPECT_EQ(read_count(lease->db()), "0");
  }
}

// The generation moves on when any connection commits, and only then.
TEST_F(CatalogReadersTest, TheGenerationChangesWithEachCommitAnywhere) {
  Result<std::uint64_t> first = readers_.generation();
  ASSERT_TRUE(first) << first.error().full_text();
  EXPECT_EQ(readers_.generation(), first);
  ASSERT_TRUE(add_library_root(db_, "/a"));
  Result<std::uint64_t> second = readers_.generation();
  EXPECT_NE(second, first);
  EXPECT_EQ(readers_.generation(), second);

  CatalogDb job = open();  // a job's connection of its own
  ASSERT_TRUE(add_library_root(job, "/b"));
  EXPECT_NE(readers_.generation(), second);
}

// With every connection leased the next lease waits for one to come back.
TEST_F(CatalogReadersTest, ALeaseWaitsWhileAllAreOut) {
  std::optional<CatalogReaders::Lease> one(*readers_.lease());
  std::optional<CatalogReaders::Lease> two(*readers_.lease());
  std::future<std::string> third = std::async(std::launch::async, [&] {
    Result<CatalogReaders::Lease> lease = readers_.lease();
    return lease ? read_count(lease->db()) : lease.error().full_text();
  });
  ASSERT_TRUE(add_library_root(db_, "/a"));
  one.reset();
  // A guard against a hang, not a measurement.
  ASSERT_EQ(third.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(third.get(), "1");
}

// Readers that each read a table larger than the memory budget hold, together, about
// the budget: not a cache of the table each, as nine readers of 32 MiB once did.
TEST_F(CatalogReadersTest, ReadersShareOneMemoryBudget) {
  constexpr std::int64_t kBudget = std::int64_t{4} << 20;
  constexpr int kRows = 3000;  // of 4 KiB each: three times the budget
  set_catalogue_memory_budget(kBudget);
  sql("CREATE TABLE bulk (id INTEGER PRIMARY KEY, bytes BLOB)");
  sql(fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
                  "INSERT INTO bulk SELECT i, randomblob(4096) FROM n",
                  kRows));
  CatalogReaders readers(dir_.path() / "sorvi.db", 3);
  std::vector<CatalogReaders::Lease> leases;
  for (int i = 0; i < 3; ++i) {
    Result<CatalogReaders::Lease> lease = readers.lease();
    ASSERT_TRUE(lease) << lease.error().full_text();
    auto connection = lease->db().lock();
    Result<Statement> sum = connection->prepare("SELECT SUM(length(bytes)) FROM bulk");
    ASSERT_TRUE(sum);
    ASSERT_EQ(sum->step(), true);
    EXPECT_EQ(sum->column_int(0), std::int64_t{kRows} * 4096);
    leases.push_back(std::move(*lease));  // held, with whatever its connection keeps
  }
  EXPECT_LT(sqlite3_memory_used(), 2 * kBudget);
  set_catalogue_memory_budget(kCatalogueMemoryBudget);
}

}  // namespace
}  // namespace sorvi::db

namespace sorvi::db {
namespace {

// Counts for ever: a read that only its stop token ends.
constexpr std::string_view kEndlessRead =
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n";

std::string run_to_its_end(CatalogDb& reader) {
  auto connection = reader.lock();
  Result<Statement> statement = connection->prepare(kEndlessRead);
  if (!statement) return statement.error().full_text();
  Result<bool> row = statement->step();
  return row ? "ended" : row.error().full_text();
}

// Three connections, one of them kept for short reads.
class StoppedReadsTest : public CatalogReadersTest {
 protected:
  CatalogReaders kept_{dir_.path() / "sorvi.db", 3, 1};
};

// Each letter of a search typed asked for its months, and every one was read to its end
// though the page had dropped it, holding a reader all the while.
TEST_F(StoppedReadsTest, AReadWhoseCallerLeftStopsAndItsConnectionComesBack) {
  std::stop_source caller;
  Result<CatalogReaders::Lease> lease = kept_.lease(caller.get_token(), ReadLength::kLong);
  ASSERT_TRUE(lease);
  std::future<std::string> reading =
      std::async(std::launch::async, [&] { return run_to_its_end(lease->db()); });
  caller.request_stop();
  ASSERT_EQ(reading.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_NE(reading.get().find("interrupted"), std::string::npos);
  lease = fail("given back");
  // The connection reads again for the next holder, to its end.
  Result<CatalogReaders::Lease> next = kept_.lease();
  ASSERT_TRUE(next);
  EXPECT_EQ(read_count(next->db()), "0");
}

TEST_F(StoppedReadsTest, LongReadsLeaveTheConnectionsKeptForShortOnes) {
  std::optional<CatalogReaders::Lease> first(*kept_.lease({}, ReadLength::kLong));
  std::optional<CatalogReaders::Lease> second(*kept_.lease({}, ReadLength::kLong));
  std::stop_source caller;
  std::future<Result<CatalogReaders::Lease>> third = std::async(std::launch::async, [&] {
    return kept_.lease(caller.get_token(), ReadLength::kLong);
  });
  // The last connection is a short read's, however long the long one waits.
  Result<CatalogReaders::Lease> page = kept_.lease({}, ReadLength::kShort);
  ASSERT_TRUE(page);
  EXPECT_EQ(read_count(page->db()), "0");
  // A long read waiting for a connection gives up when its caller leaves.
  caller.request_stop();
  ASSERT_EQ(third.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  Result<CatalogReaders::Lease> given_up = third.get();
  ASSERT_FALSE(given_up);
  EXPECT_EQ(given_up.error().plain_text(), kStoppedLeaseText);
}

}  // namespace
}  // namespace sorvi::db
