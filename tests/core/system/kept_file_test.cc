// Writing a kept file leaves beside it no temporary file of its own that a killed writer
// left, and touches none another writer may still be writing.

#include "core/system/kept_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"

namespace sorvi::system {
namespace {

constexpr KeptFileKind kKind{.magic = "TESTKEPT", .end = "TESTEND!", .format = 1, .name = "test"};
const KeptFileOwner kOwner{"build-1", "catalogue-1"};

TEST(KeptFile, AWriteRemovesItsOwnTemporariesAKilledWriterLeft) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir / "groups.kept";
  const auto old = std::filesystem::file_time_type::clock::now() - kStrayTemporaryAge -
                   std::chrono::minutes(1);
  const auto put = [&](const std::string& name, bool aged) {
    sorvi::testing::write_file(dir / name, "half a file");
    if (aged) std::filesystem::last_write_time(dir / name, old);
  };
  put(".groups.kept.killed.tmp", true);
  put(".groups.kept.under-way.tmp", false);  // another process's write, maybe
  put(".other.kept.killed.tmp", true);       // another file's: its own write's to remove
  put("groups.kept.tmp", true);              // not a temporary of ours

  const std::vector<std::uint32_t> values{7, 8, 9};
  ASSERT_TRUE(write_kept_file(file, kKind, kOwner, [&](KeptFileOut& out) { out.field(values); }));
  std::vector<std::uint32_t> read;
  EXPECT_TRUE(read_kept_file(file, kKind, kOwner, [&](KeptFileIn& in) {
    in.field(read);
    return true;
  }));
  EXPECT_EQ(read, values);

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{".groups.kept.under-way.tmp", ".other.kept.killed.tmp",
                                            "groups.kept", "groups.kept.tmp"}));
}

}  // namespace
}  // namespace sorvi::system
