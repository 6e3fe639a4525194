/*
 * Checks SHA-256 digests of memory and of files against known values and against each other, and
 * the error texts for paths that cannot be read.
 */
#include "core/media/content_hash.h"

#include <gtest/gtest.h>

#include "core/media/media_fixtures.h"

namespace sorvi::media {
namespace {

using namespace testing;

TEST(ContentHash, MatchesKnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  ScratchDir dir;
  write_file(dir / "empty", "");
  EXPECT_EQ(sha256_file_hex(dir / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ContentHash, FileAndMemoryAgreeAcrossBlockBoundaries) {
  ScratchDir dir;
  // Sizes just below, at and just above 64 KiB, and one spanning several such blocks, catch a lost
  // or doubled byte where two reads meet.
  for (std::size_t size :
       {std::size_t{65535}, std::size_t{65536}, std::size_t{65537}, std::size_t{200000}}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // The pattern repeats every 251 bytes, which does not divide 65536, so swapped or repeated
    // blocks would change the digest.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    write_file(dir / "blob", bytes);
    const auto from_file = sha256_file_hex(dir / "blob");
    ASSERT_TRUE(from_file) << from_file.error().full_text();
    EXPECT_EQ(*from_file, sha256_hex(bytes));
    EXPECT_EQ(from_file->size(), 64u);
  }
}

TEST(ContentHash, UnreadableFilesFailWithTheSystemError) {
  ScratchDir dir;
  const auto missing = sha256_file_hex(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().plain_text(), "No such file or directory (os error 2)");
  // On Linux a folder can be opened for reading and fails only when read, so errors after opening
  // count too.
  const auto folder = sha256_file_hex(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().plain_text(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace sorvi::media
