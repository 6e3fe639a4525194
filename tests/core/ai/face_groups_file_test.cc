// The file that keeps the people overview's face groups between starts: read back as
// written, and passed over whenever it is not whole, not of this format or not its own.

#include "core/ai/face_groups_file.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "testing/file_damage.h"
#include "testing/scratch_dir.h"

namespace sorvi::ai {
namespace {

const system::KeptFileOwner kOwner{"build-1", "catalogue-1"};

// Six faces in three groups, one of a face alone; fingerprints of every width.
KeptFaceGroups sample_groups() {
  return KeptFaceGroups{
      .faces = {{3, 0x9e3779b97f4a7c15ULL}, {4, 1}, {9, 0}, {10, ~0ULL}, {11, 77}, {40, 5}},
      .group_of = {0, 1, 0, 2, 1, 1}};
}

std::string bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FaceGroupsFile, ReadsBackWhatWasWritten) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir / "face-groups.kept";
  for (const KeptFaceGroups& groups : {sample_groups(), KeptFaceGroups{}}) {
    ASSERT_TRUE(write_face_groups(file, kOwner, groups));
    EXPECT_EQ(read_face_groups(file, kOwner), groups);
  }
  // Written in place of the file, through a temporary one that does not stay.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Any file that is not whole, of this format, of this owner, or of groups as the memory
// keeps them is passed over, never taken in part or as another's.
TEST(FaceGroupsFile, PassesOverAFileNotWholeOrNotItsOwn) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir / "face-groups.kept";
  ASSERT_TRUE(write_face_groups(file, kOwner, sample_groups()));
  const std::string whole = bytes_of(file);

  for (const sorvi::testing::FileDamage& damage : sorvi::testing::file_damages()) {
    SCOPED_TRACE(damage.name);
    sorvi::testing::damage_file(file, whole, damage);
    EXPECT_FALSE(read_face_groups(file, kOwner));
  }

  const auto flipped = [](std::size_t at) {
    return [at](std::string bytes) {
      bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
      return bytes;
    };
  };
  const auto same = [](std::string bytes) { return bytes; };
  const auto written = [&](KeptFaceGroups groups) {
    return [&file, groups](std::string) {
      EXPECT_TRUE(write_face_groups(file, kOwner, groups));
      return bytes_of(file);
    };
  };
  const struct {
    const char* name;
    std::function<std::string(std::string)> damage;  // of the file's bytes
    system::KeptFileOwner owner = kOwner;            // asked for
  } cases[] = {
      {"another format", flipped(8)},
      {"a byte garbled among the faces", flipped(whole.size() / 2)},
      {"a byte garbled in the digest", flipped(whole.size() - 12)},
      {"another end mark", flipped(whole.size() - 1)},
      {"bytes after the end", [](std::string b) { return b + "x"; }},
      {"another program", same, {"build-2", "catalogue-1"}},
      {"another catalogue", same, {"build-1", "catalogue-2"}},
      {"fewer groups than faces", written({.faces = {{1, 1}, {2, 2}}, .group_of = {0}})},
      {"faces out of order", written({.faces = {{2, 1}, {1, 2}}, .group_of = {0, 1}})},
      {"a face twice", written({.faces = {{1, 1}, {1, 2}}, .group_of = {0, 1}})},
      {"groups not numbered in order", written({.faces = {{1, 1}, {2, 2}}, .group_of = {1, 0}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.damage(whole);
    sorvi::testing::write_file(file, bytes);
    EXPECT_FALSE(read_face_groups(file, c.owner));
  }
  sorvi::testing::write_file(file, whole);
  EXPECT_EQ(read_face_groups(file, kOwner), sample_groups());
}

}  // namespace
}  // namespace sorvi::ai
