#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/db/open_database.h"
#include "core/db/schema.h"

namespace sorvi::db {
namespace {

using testing::ScratchDir;

// A catalogue as the first builds left it: in write-ahead log mode, as every open
// leaves it; version 0, media_items of the first shape with one row, a manifest table
// without its later column.
void write_first_shape(const std::filesystem::path& file) {
  Connection raw = *Connection::open(file);
  Status made = raw.exec(
      R"(PRAGMA journal_mode=WAL;
        CREATE TABLE media_items (id INTEGER PRIMARY KEY, file_path TEXT UNIQUE NOT NULL,
          file_name TEXT NOT NULL, file_size INTEGER, file_hash TEXT, media_type TEXT NOT NULL,
          width INTEGER, height INTEGER, captured_at TEXT, gps_lat REAL, gps_lon REAL,
          camera_make TEXT, camera_model TEXT, lens TEXT, iso INTEGER, aperture REAL,
          shutter_speed TEXT, focal_length REAL, duration_secs REAL, thumbnail_path TEXT,
          phash TEXT, blur_score REAL, aesthetic_score REAL, scene_tags TEXT,
          indoor_outdoor TEXT, clip_embedding BLOB, indexed_at TEXT DEFAULT (datetime('now')),
          modified_at TEXT);
        INSERT INTO media_items (file_path, file_name, media_type, captured_at, modified_at)
          VALUES ('/p/a.jpg', 'a.jpg', 'photo', '2024-05-01 10:00:00', '2024-05-01 10:00:00');
        CREATE TABLE operation_manifests (id TEXT PRIMARY KEY, created_at TEXT,
          json TEXT NOT NULL);)");
  ASSERT_TRUE(made) << made.error().full_text();
}

// Starts a process that opens the catalogue as soon as the pipe `start` is closed; it exits 0
// when the open succeeded and prints the error otherwise.
pid_t open_in_child(const std::filesystem::path& file, const int (&start)[2]) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::close(start[1]);  // else the pipe would never end for this child
  char go = 0;
  // End of file on the pipe is the signal; its result carries nothing else.
  (void)::read(start[0], &go, 1);
  Result<CatalogDb> opened = open_database(file);
  if (!opened) std::fprintf(stderr, "open failed: %s\n", opened.error().full_text().c_str());
  ::_exit(opened ? 0 : 1);
}

// Regression: each migration looked for its column before the statement that added
// it, outside any transaction, so the second of two opens racing over an older file
// failed with "duplicate column name". A race needs several rounds to show; three
// openers make it show in fewer.
TEST(ConcurrentOpen, ProcessesOpeningAnOlderCatalogueAtOnceAllSucceed) {
  constexpr int kRounds = 15;
  constexpr int kOpeners = 3;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ScratchDir dir;
    const std::filesystem::path file = dir.path() / "sorvi.db";
    write_first_shape(file);
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kOpeners; ++i) children.push_back(open_in_child(file, start));
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an open failed";
    }
    Result<CatalogDb> after = open_database(file);
    ASSERT_TRUE(after) << after.error().full_text();
    auto connection = after->lock();
    Result<Statement> row = connection->prepare(
        "SELECT capture_kind || ',' || dated_by_file_time || ',' || capture_kind_by_hand "
        "FROM media_items");
    ASSERT_TRUE(row && *row->step());
    // The marks that come with a column were made once, by whichever open added it.
    EXPECT_EQ(*row->column_text(0), "camera,1,1");
    Result<Statement> version = connection->prepare("PRAGMA user_version");
    ASSERT_TRUE(version && *version->step());
    EXPECT_EQ(*version->column_int(0), kSchemaVersion);
  }
}

// Regression: an open gave up with "database is locked" when another process held the
// write lock past one statement's busy timeout while it brought the file up to date, as
// it does on a slow disk or over a large library.
TEST(ConcurrentOpen, AnOpenWaitsWhileAnotherHoldsTheFileLongerThanTheBusyTimeout) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  write_first_shape(file);
  Connection other = *Connection::open(file);
  ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
  std::future<Result<CatalogDb>> opening =
      std::async(std::launch::async, [&] { return open_database(file); });
  std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  ASSERT_TRUE(other.exec("COMMIT"));
  Result<CatalogDb> opened = opening.get();
  ASSERT_TRUE(opened) << opened.error().full_text();
  auto connection = opened->lock();
  Result<Statement> version = connection->prepare("PRAGMA user_version");
  ASSERT_TRUE(version && *version->step());
  EXPECT_EQ(*version->column_int(0), kSchemaVersion);
}

}  // namespace
}  // namespace sorvi::db
