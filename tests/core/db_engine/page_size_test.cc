#include "core/db_engine/page_size.h"

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/db/open_database.h"
#include "core/db_engine/sqlite.h"
#include "testing/scratch_dir.h"

namespace sorvi::db {
namespace {

using sorvi::testing::ScratchDir;

std::string one(Connection& connection, std::string_view sql) {
  Result<Statement> statement = connection.prepare(sql);
  EXPECT_TRUE(statement) << statement.error().full_text();
  if (!statement || !*statement->step()) return "no row";
  if (statement->column_type(0) == Statement::Type::kInteger) {
    return std::to_string(*statement->column_int(0));
  }
  Result<std::string> text = statement->column_text(0);
  return text ? *text : text.error().full_text();
}

// Everything the catalogue holds of its media, faces, looks and tags, as one text.
constexpr std::string_view kContents =
    "SELECT (SELECT group_concat(id || file_path || COALESCE(scene_tags, ''), ';') FROM "
    "media_items) || '|' || (SELECT group_concat(id || hex(embedding), ';') FROM face_instances) "
    "|| '|' || (SELECT group_concat(media_item_id || hex(signature), ';') FROM look_signatures) || "
    "'|' || (SELECT group_concat(media_id || tag_value, ';') FROM tags)";

class PageSize : public ::testing::Test {
 protected:
  // A catalogue an earlier build made, in pages of 4 KiB, with rows of the sizes that
  // do not share such a page.
  void SetUp() override {
    {
      Result<Connection> raw = Connection::open(file_);
      ASSERT_TRUE(raw);
      ASSERT_TRUE(raw->exec("PRAGMA page_size=4096; CREATE TABLE made (x); DROP TABLE made;"));
    }
    Result<CatalogDb> db = open_database(file_);
    ASSERT_TRUE(db) << db.error().full_text();
    auto connection = db->lock();
    ASSERT_TRUE(connection->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "INSERT INTO media_items (id, file_path, file_name, media_type, scene_tags) SELECT i, "
        "'/p/' || i || '.jpg', i || '.jpg', 'photo', '[{\"label\":\"beach\"}]' FROM n;"
        "INSERT INTO look_signatures (media_item_id, source, signature) SELECT id, 'a', "
        "randomblob(2434) FROM media_items;"
        "INSERT INTO face_instances (media_item_id, bbox_json, embedding) SELECT id, '[]', "
        "randomblob(2048) FROM media_items;"
        "INSERT INTO tags (media_id, tag_key, tag_value) SELECT id, 'sorvi_user', 'trip' FROM "
        "media_items WHERE id % 7 = 0;"));
    contents_ = one(*connection, kContents);
  }

  Connection connect() { return std::move(*Connection::open(file_)); }

  ScratchDir dir_;
  const std::filesystem::path file_ = dir_.path() / "sorvi.db";
  const PageSizeUpgrade options_{.hold_after = std::chrono::milliseconds(0)};
  std::string contents_;
};

TEST_F(PageSize, AnEarlierCatalogueIsRewrittenOnceInLargerPagesWithEveryRow) {
  const std::uintmax_t before = std::filesystem::file_size(file_);
  EXPECT_EQ(upgrade_page_size(file_, options_), true);
  EXPECT_EQ(upgrade_page_size(file_, options_), false);
  EXPECT_FALSE(std::filesystem::exists(file_.string() + ".pages"));
  EXPECT_LT(std::filesystem::file_size(file_), before);

  Result<CatalogDb> db = open_database(file_);
  ASSERT_TRUE(db) << db.error().full_text();
  auto connection = db->lock();
  EXPECT_EQ(one(*connection, "PRAGMA page_size"), "16384");
  EXPECT_EQ(one(*connection, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(one(*connection, kContents), contents_);
  EXPECT_EQ(one(*connection, "PRAGMA integrity_check"), "ok");
  // The search index came along with its texts.
  EXPECT_EQ(one(*connection, "SELECT COUNT(*) FROM media_search WHERE media_search MATCH 'beach'"),
            "600");
}

TEST_F(PageSize, ACatalogueAnotherConnectionHoldsIsLeftAsItIs) {
  Result<CatalogDb> other = open_database(file_);
  ASSERT_TRUE(other);
  EXPECT_EQ(upgrade_page_size(file_, options_), false);
  auto connection = other->lock();
  EXPECT_EQ(one(*connection, "PRAGMA page_size"), "4096");
  EXPECT_EQ(one(*connection, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(one(*connection, kContents), contents_);
}

// A process that died part-way through a rewrite: its catalogue left out of the
// write-ahead log and half a copy beside it. The catalogue opens as it was, and the next
// rewrite replaces the half copy.
TEST_F(PageSize, ARewriteCutShortLeavesTheCatalogueWhole) {
  {
    Connection raw = connect();
    ASSERT_EQ(one(raw, "PRAGMA journal_mode=DELETE"), "delete");
  }
  {
    Connection half = std::move(*Connection::open(file_.string() + ".pages"));
    ASSERT_TRUE(half.exec("PRAGMA page_size=16384; CREATE TABLE media_items (id)"));
  }
  {
    Result<CatalogDb> db = open_database(file_);
    ASSERT_TRUE(db) << db.error().full_text();
    auto connection = db->lock();
    EXPECT_EQ(one(*connection, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(one(*connection, kContents), contents_);
  }
  EXPECT_EQ(upgrade_page_size(file_, options_), true);
  Connection raw = connect();
  EXPECT_EQ(one(raw, "PRAGMA page_size"), "16384");
  EXPECT_EQ(one(raw, kContents), contents_);
}

// A file with a quarter or more of its pages free is rewritten without them, one with a
// few is not.
TEST_F(PageSize, ACatalogueLargelyFreeOrMarkedIsRewrittenOnce) {
  ASSERT_EQ(upgrade_page_size(file_, options_), true);
  const auto free_up = [&](int mebibytes) {
    Connection raw = connect();
    ASSERT_TRUE(raw.exec(fmt::format(
        "CREATE TABLE spare (b); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < {}) INSERT INTO spare SELECT randomblob(1048576) FROM n; DROP TABLE spare; "
        "PRAGMA wal_checkpoint(TRUNCATE);",
        mebibytes)));
  };
  const auto due = [&] {
    Connection raw = connect();
    return rewrite_is_due(raw);
  };
  free_up(8);
  EXPECT_EQ(due(), false);
  EXPECT_EQ(upgrade_page_size(file_, options_), false);

  free_up(80);
  EXPECT_EQ(due(), true);
  const std::uintmax_t before = std::filesystem::file_size(file_);
  EXPECT_EQ(upgrade_page_size(file_, options_), true);
  EXPECT_LT(std::filesystem::file_size(file_) + (std::uintmax_t{80} << 20), before);
  EXPECT_EQ(upgrade_page_size(file_, options_), false);
  {
    Connection raw = connect();
    EXPECT_EQ(one(raw, "PRAGMA freelist_count"), "0");
    EXPECT_EQ(one(raw, kContents), contents_);
  }

  // Rows stored again in fewer bytes leave their pages part empty, none free: the
  // migration that did it marks the file, and the rewrite takes the mark away.
  {
    Connection raw = connect();
    ASSERT_TRUE(mark_rewrite_due(raw));
  }
  EXPECT_EQ(due(), true);
  EXPECT_EQ(upgrade_page_size(file_, options_), true);
  EXPECT_EQ(due(), false);
  EXPECT_EQ(upgrade_page_size(file_, options_), false);
  Connection raw = connect();
  EXPECT_EQ(one(raw, kContents), contents_);
  EXPECT_EQ(one(raw, "PRAGMA integrity_check"), "ok");
}

TEST(PageSizeOfNewCatalogues, IsTheLargerOne) {
  ScratchDir dir;
  Result<CatalogDb> db = open_database(dir.path() / "sorvi.db");
  ASSERT_TRUE(db);
  EXPECT_EQ(one(*db->lock(), "PRAGMA page_size"), "16384");
  EXPECT_EQ(upgrade_page_size(dir.path() / "missing.db", {}), false);
}

}  // namespace
}  // namespace sorvi::db
