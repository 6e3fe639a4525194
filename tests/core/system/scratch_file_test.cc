// Scratch files: bytes written come back as written, from any offset; a read past the
// end fails rather than returning less; the file never has a name.

#include "core/system/scratch_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvi::system {
namespace {

// Turns text into the bytes that append takes and read_at fills, so both sides of a comparison
// have one type.
std::vector<std::byte> bytes(std::string_view text) {
  std::vector<std::byte> out;
  for (char c : text) out.push_back(static_cast<std::byte>(c));
  return out;
}

TEST(ScratchFile, GivesBackWhatWasAppendedAndNothingPastIt) {
  Result<ScratchFile> file = ScratchFile::create(std::filesystem::temp_directory_path());
  ASSERT_TRUE(file) << file.error().full_text();
  ASSERT_TRUE(file->append(bytes("faces ")));
  ASSERT_TRUE(file->append(bytes("set aside")));
  EXPECT_EQ(file->size(), 15u);
  // The two appends fill offsets 0 to 5 and 6 to 14. Reading 1 byte at 14 takes the last one; 6
  // bytes at 10 would end at 16, one past the size, and a read at 15 starts where the data stops,
  // so both must fail.
  const struct {
    std::uint64_t offset;
    std::size_t count;
    std::string expected;  // empty: the read fails
  } reads[] = {
      {0, 15, "faces set aside"},
      {6, 3, "set"},
      {14, 1, "e"},
      {10, 6, ""},
      {15, 1, ""},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.offset);
    // The buffer's length is the only place the count is given to read_at.
    std::vector<std::byte> out(r.count);
    const Status read = file->read_at(r.offset, out);
    if (r.expected.empty()) {
      EXPECT_FALSE(read);
    } else {
      ASSERT_TRUE(read) << read.error().full_text();
      EXPECT_EQ(out, bytes(r.expected));
    }
  }
}

TEST(ScratchFile, HasNoNameInTheTemporaryFolder) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with("sorvi-scratch")) out.push_back(entry.path());
    }
    return out;
  };
  // Names are compared with a listing taken beforehand, so leftovers with this prefix do no harm.
  // The second listing is taken while the file is still open and written to: one removed only on
  // closing would show.
  const std::vector<std::string> before = names();
  Result<ScratchFile> file = ScratchFile::create(std::filesystem::temp_directory_path());
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->append(bytes("x")));
  EXPECT_EQ(names(), before);
}

}  // namespace
}  // namespace sorvi::system
