/*
 * Runs the connection, statement and transaction wrappers against real SQLite databases, private
 * ones in memory or a file in a scratch directory. The statement tests step a query to a row
 * before reading its columns, then compare values or exact error texts. The transaction tests let
 * a guard leave its scope and afterwards look at in_transaction() and the stored rows to see what
 * survived. One test puts a second connection on its own thread, which keeps committing, so that
 * waiting for a lock happens under real contention.
 */
#include "core/db_engine/sqlite.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "base/panic.h"
#include "core/db/catalog_fixture.h"

namespace sorvi::db {
namespace {

using testing::ScratchDir;

// A ":memory:" database belongs to its one connection, so tests that use this share no tables. The
// check is EXPECT because ASSERT cannot be used in a function that returns a value.
Connection open_memory() {
  Result<Connection> connection = Connection::open(":memory:");
  EXPECT_TRUE(connection);
  return std::move(*connection);
}

TEST(Sqlite, ColumnReadsRefuseOtherStorageClassesWithTheColumnNamed) {
  Connection c = open_memory();
  // One row with a value of each storage class. SQLite does not check UTF-8 in a cast, so the last
  // column reports itself as Text and fails only when its bytes are converted.
  Result<Statement> row = c.prepare(
      "SELECT NULL AS n, 7 AS i, 1.5 AS r, 'text' AS t, x'00ff' AS b, CAST(x'61ff62' AS TEXT) AS bad");
  ASSERT_TRUE(row);
  ASSERT_TRUE(*row->step());

  // The readers return text so that a number and an error can be compared alike; show() puts "!"
  // before an error.
  const auto as_int = [](const Statement& s, int i) -> Result<std::string> {
    auto v = s.column_int(i);
    if (!v) return fail(v.error());
    return std::to_string(*v);
  };
  const auto as_real = [](const Statement& s, int i) -> Result<std::string> {
    auto v = s.column_real(i);
    if (!v) return fail(v.error());
    return fmt::format("{}", *v);
  };
  const auto show = [](Result<std::string> r) { return r ? *r : "!" + r.error().plain_text(); };

  EXPECT_EQ(show(as_int(*row, 1)), "7");
  EXPECT_EQ(show(as_int(*row, 0)), "!Invalid column type Null at index: 0, name: n");
  EXPECT_EQ(show(as_int(*row, 2)), "!Invalid column type Real at index: 2, name: r");
  // An integer is accepted where a real is asked for, while the line above refuses the real 1.5 as
  // an integer, which would lose its fraction.
  EXPECT_EQ(show(as_real(*row, 1)), "7");
  EXPECT_EQ(show(as_real(*row, 3)), "!Invalid column type Text at index: 3, name: t");
  EXPECT_EQ(show(row->column_text(3)), "text");
  EXPECT_EQ(show(row->column_text(4)), "!Invalid column type Blob at index: 4, name: b");
  // The length is given because the first byte is NUL and would end a plain C string at once.
  EXPECT_EQ(show(row->column_blob(4)), std::string("\x00\xff", 2));
  EXPECT_EQ(show(row->column_blob(3)), "!Invalid column type Text at index: 3, name: t");
  // Byte 0 is 'a'; 0xff at index 1 can start no UTF-8 sequence, hence one bad byte at index 1.
  EXPECT_EQ(show(row->column_text(5)),
            "!Conversion error from type Text at index: 5, invalid utf-8 sequence of 1 bytes from "
            "index 1");
  // For the optional readers NULL is a successful read of nothing, unlike column_int on the same
  // column above.
  EXPECT_FALSE(row->column_optional_text(0)->has_value());
  EXPECT_FALSE(row->column_optional_real(0)->has_value());
  EXPECT_FALSE(row->column_optional_int(0)->has_value());
}

TEST(Sqlite, Int32ReadsRefuseValuesBeyond32Bits) {
  Connection c = open_memory();
  // The largest 32-bit value, one above it, and one below the smallest, -2147483648. The last two
  // must come back as errors and not wrapped round.
  Result<Statement> row = c.prepare("SELECT 2147483647, 2147483648, -2147483649");
  ASSERT_TRUE(*row->step());
  EXPECT_EQ(**row->column_optional_int32(0), 2147483647);
  EXPECT_FALSE(row->column_optional_int32(1));
  EXPECT_FALSE(row->column_optional_int32(2));
}

TEST(Sqlite, CachedStatementsComeBackResetAndAreNotSharedWhileInUse) {
  Connection c = open_memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);"));
  constexpr std::string_view kSql = "SELECT v FROM t WHERE v >= ?1 ORDER BY v";
  {
    Result<Statement> first = c.query(kSql, 2);
    ASSERT_TRUE(first);
    ASSERT_TRUE(*first->step());
    EXPECT_EQ(*first->column_int(0), 2);
    // Same text while the first is still stepping: a handle of its own.
    Result<Statement> second = c.query(kSql, 1);
    ASSERT_TRUE(*second->step());
    EXPECT_EQ(*second->column_int(0), 1);
    // The first statement goes on from 2 to 3. Had the second call shared its handle, binding 1
    // would have disturbed this walk.
    ASSERT_TRUE(*first->step());
    EXPECT_EQ(*first->column_int(0), 3);
  }
  // Back from the cache: rewound and unbound (an unbound parameter is NULL).
  Result<Statement> again = c.prepare_cached(kSql);
  ASSERT_TRUE(again);
  // A comparison with NULL is never true, so no row is found; a binding of 1 or 2 left over from
  // before would find one.
  EXPECT_FALSE(*again->step());
}

TEST(Sqlite, BindsEachKindOfValue) {
  Connection c = open_memory();
  std::optional<std::string> none;
  // typeof() asks SQLite what it received, so a wrong binding cannot be hidden by a conversion on
  // reading.
  Result<Statement> row = c.query("SELECT typeof(?1), typeof(?2), typeof(?3), ?4, typeof(?5), ?6",
                                  std::int64_t{5}, 2.5, std::string("x"), true, none, Blob{""});
  ASSERT_TRUE(row);
  ASSERT_TRUE(*row->step());
  EXPECT_EQ(*row->column_text(0), "integer");
  EXPECT_EQ(*row->column_text(1), "real");
  EXPECT_EQ(*row->column_text(2), "text");
  EXPECT_EQ(*row->column_int(3), 1);
  EXPECT_EQ(*row->column_text(4), "null");
  EXPECT_EQ(row->column_type(5), Statement::Type::kBlob);  // empty, yet not NULL
}

TEST(Sqlite, ParameterLimitIsTheSameOnEveryBuild) {
  Connection c = open_memory();
  // Three placeholders give "SELECT 1 WHERE 1 IN (?,?,?)". Nothing needs binding, since SQLite
  // counts the variables while it prepares the statement.
  const auto placeholders = [](int n) {
    std::vector<std::string> marks(static_cast<std::size_t>(n), "?");
    return fmt::format("SELECT 1 WHERE 1 IN ({})", fmt::join(marks, ","));
  };
  EXPECT_TRUE(c.prepare(placeholders(kMaxBoundParameters)));
  Result<Statement> too_many = c.prepare(placeholders(kMaxBoundParameters + 1));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().plain_text(), "too many SQL variables");
}

TEST(Sqlite, TransactionRollsBackUnlessCommitted) {
  ScratchDir dir;
  Result<Connection> c = Connection::open(dir.path() / "t.db");
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->exec("CREATE TABLE t (v INTEGER)"));
  const auto count = [&] {
    Result<Statement> s = c->query("SELECT COUNT(*) FROM t");
    (void)s->step();
    return *s->column_int(0);
  };
  {
    // The guard leaves this scope without a commit, which has to undo the insert and end the
    // transaction.
    Result<Transaction> t = Transaction::begin(*c);
    ASSERT_TRUE(t);
    ASSERT_TRUE(c->execute("INSERT INTO t VALUES (?1)", 1));
  }
  EXPECT_FALSE(c->in_transaction());
  EXPECT_EQ(count(), 0);
  {
    Result<Transaction> t = Transaction::begin(*c);
    ASSERT_TRUE(c->execute("INSERT INTO t VALUES (?1)", 1));
    ASSERT_TRUE(t->commit());
  }
  EXPECT_EQ(count(), 1);
}

// SQLite refuses a BEGIN inside a transaction, so begin() has to cope with nesting. The values 1,
// 2 and 3 belong to the outer, the dropped and the kept transaction, and so show which of them was
// undone.
TEST(Sqlite, ATransactionInsideAnotherIsOneStepOfIt) {
  ScratchDir dir;
  Result<Connection> c = Connection::open(dir.path() / "t.db");
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->exec("CREATE TABLE t (v INTEGER)"));
  const auto values = [&] {
    Result<Statement> s = c->query("SELECT group_concat(v) FROM t");
    (void)s->step();
    // group_concat over no rows is NULL, which column_text refuses, so an empty table reads as "".
    return s->column_text(0).value_or("");
  };
  {
    Result<Transaction> outer = Transaction::begin(*c);
    ASSERT_TRUE(outer);
    ASSERT_TRUE(c->execute("INSERT INTO t VALUES (1)"));
    {
      Result<Transaction> dropped = Transaction::begin(*c);
      ASSERT_TRUE(dropped);
      ASSERT_TRUE(c->execute("INSERT INTO t VALUES (2)"));
    }
    // Dropping the inner transaction must not end the outer one.
    EXPECT_TRUE(c->in_transaction());
    {
      Result<Transaction> kept = Transaction::begin(*c);
      ASSERT_TRUE(c->execute("INSERT INTO t VALUES (3)"));
      ASSERT_TRUE(kept->commit());
    }
    EXPECT_EQ(values(), "1,3");
    // The outer one is not committed: everything goes, the inner commit included.
  }
  EXPECT_FALSE(c->in_transaction());
  EXPECT_EQ(values(), "");
}

// Commits short write transactions on its own connection to the file, as the scan's and
// the enrichment job's batches do, with a moment between them as theirs have, until it
// is destroyed.
class BusyNeighbour {
 public:
  // The path is captured by copy because the thread goes on after the constructor has returned.
  explicit BusyNeighbour(const std::filesystem::path& file)
      : thread_([this, file] {
          Result<Connection> c = Connection::open(file);
          if (!c) return;
          for (std::int64_t n = 0; !stop_; ++n) {
            Result<Transaction> t = Transaction::begin(*c);
            // The count grows only when begin, insert and commit all succeed; a failed round is
            // given up by the guard and the loop goes on.
            if (t && c->execute("INSERT INTO neighbour VALUES (?1)", n) && t->commit()) ++commits_;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
          }
        }) {}
  ~BusyNeighbour() {
    // The flag must be set before the join, or the loop would not end and the join would wait for
    // ever.
    stop_ = true;
    thread_.join();
  }
  int commits() const { return commits_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> commits_{0};
  // Declared last, so that the flag and the counter are initialised before the thread starts to
  // use them.
  std::thread thread_;
};

// A deferred transaction that read and then wrote was refused at once with "database is
// locked" whenever another connection had committed after its read.
TEST(Sqlite, WritesAfterReadsWaitForAnotherWriterInsteadOfFailing) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "t.db";
  Result<Connection> c = Connection::open(file);
  ASSERT_TRUE(c);
  // WAL mode is kept in the file, so the neighbour's connection gets it too. Both tables must
  // exist before its thread starts inserting.
  ASSERT_TRUE(c->exec("PRAGMA journal_mode=WAL; CREATE TABLE t (v INTEGER); "
                      "CREATE TABLE neighbour (n INTEGER)"));
  // Declared after the scratch directory and so destroyed before it: the thread has ended when the
  // directory goes.
  BusyNeighbour neighbour(file);
  while (neighbour.commits() == 0) std::this_thread::yield();
  // Taken once the neighbour is known to be running, so a higher count at the end proves commits
  // during the loop.
  const int commits_before = neighbour.commits();
  int written = 0;
  for (int i = 0; i < 200; ++i) {
    Result<Transaction> t = Transaction::begin(*c);
    ASSERT_TRUE(t) << t.error().full_text();
    // Read, give the neighbour every chance to commit, then write what was read.
    Result<Statement> count = c->query("SELECT COUNT(*) FROM neighbour");
    ASSERT_TRUE(count && *count->step());
    const std::int64_t seen = *count->column_int(0);
    // The value was copied out first, since a reset statement no longer has a row to read.
    count->reset();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const Status inserted = c->execute("INSERT INTO t VALUES (?1)", seen);
    ASSERT_TRUE(inserted) << inserted.error().full_text();
    const Status committed = t->commit();
    ASSERT_TRUE(committed) << committed.error().full_text();
    // A statement of its own outside any transaction waits the same way.
    const Status single = c->execute("UPDATE t SET v = v + 1 WHERE rowid = ?1", i + 1);
    // The table starts empty and each pass adds one row, so i + 1 is the rowid just committed:
    // pass 0 updates row 1.
    ASSERT_TRUE(single) << single.error().full_text();
    ++written;
    // A moment between calls, as a user's have.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(written, 200);
  EXPECT_GT(neighbour.commits(), commits_before) << "the neighbour wrote meanwhile";
}

TEST(Sqlite, WritingInsideAReadOnlyTransactionIsABug) {
  ScratchDir dir;
  Result<Connection> c = Connection::open(dir.path() / "t.db");
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->exec("CREATE TABLE t (v INTEGER)"));
  {
    Result<Transaction> reading = Transaction::begin_read_only(*c);
    ASSERT_TRUE(reading);
    EXPECT_THROW((void)Transaction::begin(*c), Panic);
    // The insert itself goes through; the misuse is reported at the commit, and leaving the scope
    // then rolls the row back.
    ASSERT_TRUE(c->execute("INSERT INTO t VALUES (1)"));
    EXPECT_THROW((void)reading->commit(), Panic);
  }
  EXPECT_FALSE(c->in_transaction());
  Result<Statement> count = c->query("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(count && *count->step());
  EXPECT_EQ(*count->column_int(0), 0) << "what it wrote is rolled back";
  // Reading alone ends as it began.
  Result<Transaction> reading = Transaction::begin_read_only(*c);
  ASSERT_TRUE(reading);
  EXPECT_TRUE(reading->commit());
}

}  // namespace
}  // namespace sorvi::db
