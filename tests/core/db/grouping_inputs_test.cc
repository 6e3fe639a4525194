#include "core/db/grouping_inputs.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/db/catalogue_identity.h"
#include "core/db/open_database.h"
#include "testing/scratch_dir.h"

namespace sorvi::db {
namespace {

CatalogDb opened(const std::filesystem::path& file) {
  Result<CatalogDb> db = open_database(file);
  if (!db) throw std::runtime_error(db.error().full_text());
  return std::move(*db);
}

void run(CatalogDb& db, const std::string& sql) {
  const Status done = db.lock()->exec(sql);
  ASSERT_TRUE(done) << done.error().full_text() << "\n" << sql;
}

std::int64_t generation(CatalogDb& db) { return grouping_inputs_generation(db)->value(); }
std::string identity(CatalogDb& db) { return catalogue_identity(db)->value(); }

constexpr std::string_view kAddPhoto =
    "INSERT INTO media_items (file_path, file_name, media_type, phash, captured_at) "
    "VALUES ('/lib/{0}.jpg', '{0}.jpg', 'photo', '00000000000000ff', '2024-05-01T10:00:00Z')";

// Pins that a copy of the catalogue put back and changed by the same statements as the
// original was since never reads the generation the original came to: a run kept of the
// original would otherwise be taken for the copy's other rows.
TEST(GroupingInputs, ACopyPutBackAndChangedOtherwiseReadsAnotherGeneration) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  const std::filesystem::path copy = dir.path() / "copy.db";
  std::int64_t original = 0;
  std::string original_identity;
  {
    CatalogDb db = opened(file);
    run(db, fmt::format(kAddPhoto, "a"));
    run(db, fmt::format("VACUUM INTO '{}'", copy.string()));
    const std::int64_t at_copy = generation(db);
    run(db, fmt::format(kAddPhoto, "b"));
    original = generation(db);
    EXPECT_NE(original, at_copy);
    original_identity = identity(db);
  }
  {
    // Reopened as it is: the same generation, the same identity.
    CatalogDb db = opened(file);
    EXPECT_EQ(generation(db), original);
    EXPECT_EQ(identity(db), original_identity);
  }
  std::filesystem::remove(file);
  std::filesystem::rename(copy, file);
  CatalogDb db = opened(file);
  EXPECT_EQ(identity(db), original_identity);  // the same catalogue, as it was
  run(db, fmt::format(kAddPhoto, "c"));
  EXPECT_NE(generation(db), original);
}

TEST(GroupingInputs, AnOlderBuildsCountingIsMadeToDraw) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "sorvi.db";
  {
    CatalogDb db = opened(file);
    // As an older build left the file: the count goes on by one.
    run(db, "DROP TRIGGER grouping_input_added; CREATE TRIGGER grouping_input_added AFTER "
            "INSERT ON media_items BEGIN UPDATE grouping_inputs SET generation = generation + 1; "
            "END; UPDATE grouping_inputs SET generation = 7;");
  }
  CatalogDb db = opened(file);
  EXPECT_NE(generation(db), 7);  // drawn afresh by the step
  const std::int64_t before = generation(db);
  run(db, fmt::format(kAddPhoto, "a"));
  EXPECT_NE(generation(db), before);
  EXPECT_NE(generation(db), before + 1);
}

TEST(CatalogueIdentity, EachCatalogueDrawsItsOwn) {
  sorvi::testing::ScratchDir dir;
  CatalogDb one = opened(dir.path() / "one" / "sorvi.db");
  CatalogDb two = opened(dir.path() / "two" / "sorvi.db");
  EXPECT_EQ(identity(one).size(), 32u);
  EXPECT_NE(identity(one), identity(two));
}

}  // namespace
}  // namespace sorvi::db
