#pragma once
// Test helpers: a fresh catalogue in a temporary folder, media records with only the
// fields a test cares about, and direct SQL on the catalogue's connection.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/db/open_database.h"
#include "core/db/media_store.h"
#include "core/db/query_text.h"
#include "records/media_item.h"
#include "testing/scratch_dir.h"

namespace sorvi::db::testing {

using sorvi::testing::ScratchDir;
using sorvi::testing::write_file;

using Ids = std::vector<std::int64_t>;

// The ids of a list query's rows, in order; a failed query fails the test.
inline Ids ids_of(const Result<std::vector<MediaItem>>& items) {
  EXPECT_TRUE(items) << items.error().full_text();
  Ids ids;
  if (items) {
    for (const MediaItem& item : *items) ids.push_back(item.id);
  }
  return ids;
}

// A valid photo record at `path`; tests set the fields they need.
inline MediaItem photo(std::string path) {
  MediaItem item;
  item.file_name = std::filesystem::path(path).filename().string();
  item.file_path = std::move(path);
  item.media_type = "photo";
  return item;
}

// A freshly opened catalogue file in a temporary folder.
class CatalogTest : public ::testing::Test {
 protected:
  CatalogTest() : db_(open()) {}

  CatalogDb open() {
    Result<CatalogDb> db = open_database(dir_.path() / "sorvi.db");
    if (!db) throw std::runtime_error(db.error().full_text());
    return std::move(*db);
  }

  // Runs SQL on the catalogue's own connection; fails the test on an error.
  void sql(std::string_view text) {
    Status done = db_.lock()->exec(text);
    ASSERT_TRUE(done) << done.error().full_text() << "\n" << text;
  }

  // The first column of the first row, as text ("NULL" for a null value).
  std::string scalar(std::string_view text) {
    auto connection = db_.lock();
    Result<Statement> statement = connection->prepare(text);
    if (!statement) return "error: " + statement.error().full_text();
    Result<bool> row = statement->step();
    if (!row) return "error: " + row.error().full_text();
    if (!*row) return "no row";
    switch (statement->column_type(0)) {
      case Statement::Type::kNull: return "NULL";
      case Statement::Type::kInteger: return std::to_string(*statement->column_int(0));
      case Statement::Type::kReal: return fmt::format("{}", *statement->column_real(0));
      case Statement::Type::kBlob: return *statement->column_blob(0);
      case Statement::Type::kText: return *statement->column_text(0);
    }
    return "";
  }

  // What EXPLAIN QUERY PLAN says of the query with its values bound, one step a line.
  std::string plan(const BuiltQuery& query) {
    auto connection = db_.lock();
    Result<Statement> statement = connection->prepare("EXPLAIN QUERY PLAN " + query.sql);
    if (!statement) return "error: " + statement.error().full_text();
    for (std::size_t i = 0; i < query.values.size(); ++i) {
      (void)statement->bind_value(static_cast<int>(i) + 1, query.values[i]);
    }
    std::string steps;
    while (*statement->step()) steps += *statement->column_text(3) + "\n";
    return steps;
  }

  std::int64_t add(const MediaItem& item) {
    Result<std::int64_t> id = upsert_media_item(db_, item);
    if (!id) throw std::runtime_error(id.error().full_text());
    return *id;
  }

  ScratchDir dir_;
  CatalogDb db_;
};

}  // namespace sorvi::db::testing
