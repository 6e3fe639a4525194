/*
 * Writes a batch of files in one call, one of them bound to fail, and checks the status of each
 * and what is left on disk.
 */
#include "core/system/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace sorvi::system {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::read_file;
using sorvi::testing::ScratchDir;
using sorvi::testing::write_file;

// Several files written together: each whole, an old file replaced, and one that
// cannot be written fails alone, leaving no temporary file anywhere.
TEST(AtomicFile, FilesWrittenTogetherSucceedOrFailEachOnItsOwn) {
  const ScratchDir dir;
  write_file(dir / "old.jpg", "old bytes");
  const std::string big(300000, 'b');
  const std::vector<FileContents> files = {
      {dir / "a.jpg", "first"}, {dir / "missing" / "b.jpg", "nowhere"}, {dir / "old.jpg", big}};
  // Statuses are matched to files by position, so index 1 belongs to the file whose directory does
  // not exist.
  const std::vector<Status> written = write_files_atomically(files);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_TRUE(written[0]);
  ASSERT_FALSE(written[1]);
  EXPECT_TRUE(written[1].error().plain_text().starts_with("create " + (dir / "missing").string()))
      << written[1].error().full_text();
  EXPECT_TRUE(written[2]);
  EXPECT_EQ(read_file(dir / "a.jpg"), "first");
  EXPECT_EQ(read_file(dir / "old.jpg"), big);
  // Directory iteration has no fixed order, hence the sort. Comparing the full listing catches a
  // leftover temporary file and also a "missing" directory created along the way.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "old.jpg"}));
  // An empty batch gives an empty result.
  EXPECT_TRUE(write_files_atomically({}).empty());
}

}  // namespace
}  // namespace sorvi::system
