/*
 * Checks the mapping between the raw bytes of a file name, which need not be UTF-8, and a text
 * that is always valid UTF-8. bytes_text and text_bytes are tested as inverses, first on chosen
 * cases and then on random bytes. The path functions are then given both forms of one name and
 * must agree.
 */
#include "base/path_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/text.h"

namespace sorvi {
namespace {

// Names from old Latin-1 disks were refused at seeding and appeared nowhere.
TEST(PathText, EveryNameHasOneTextThatGivesItsBytesBack) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // A byte that is no part of valid UTF-8 becomes the character U+EF00 plus its value, so E9 gives
  // U+EFE9. That character is itself the valid bytes EE BF A9; left alone it would read back as
  // the byte E9, so its three bytes are mapped one by one.
  const Case cases[] = {
      {"ASCII", "/photos/a.jpg", "/photos/a.jpg"},
      {"UTF-8 is its own text", "/photos/\xc3\xa9t\xc3\xa9.jpg", "/photos/\xc3\xa9t\xc3\xa9.jpg"},
      {"a Latin-1 byte", "caf\xe9 2.jpg", "caf\uefe9 2.jpg"},
      {"a lone continuation byte", "a\x80z", "a\uef80z"},
      {"a sequence cut short", "x\xe2\x82", "x\uefe2\uef82"},
      {"an encoded surrogate is no UTF-8", "\xed\xb2\x80", "\uefed\uefb2\uef80"},
      // A name that itself holds a character of the range keeps it apart from a byte.
      {"a character of the byte range", "\xee\xbf\xa9", "\uefee\uefbf\uefa9"},
      {"just below the range", "\xee\xbd\xbf", "\xee\xbd\xbf"},
      {"NUL-free empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytes_text(c.bytes), c.text);
    EXPECT_TRUE(is_valid_utf8(bytes_text(c.bytes)));
    EXPECT_EQ(text_bytes(c.text), c.bytes);
  }
}

TEST(PathText, RandomBytesGoThereAndBack) {
  std::mt19937 random(51);
  // Zero is left out, since a path can't hold it. The fixed seed above repeats the same names on
  // every run.
  std::uniform_int_distribution<int> byte(1, 255);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 12, so the empty name is covered too.
    std::string bytes(static_cast<std::size_t>(round % 13), '\0');
    for (char& b : bytes) b = static_cast<char>(byte(random));
    const std::string text = bytes_text(bytes);
    ASSERT_TRUE(is_valid_utf8(text)) << debug_quote(lossy_utf8(bytes));
    ASSERT_EQ(text_bytes(text), bytes);
    ASSERT_EQ(bytes_text(text_bytes(text)), text);
  }
}

TEST(PathText, APathIsTakenForWhicheverFormItHolds) {
  const std::filesystem::path on_disk("/photos/caf\xe9.jpg");
  const std::filesystem::path catalogued("/photos/caf\uefe9.jpg");
  EXPECT_EQ(path_text(on_disk), "/photos/caf\uefe9.jpg");
  EXPECT_EQ(path_text(catalogued), "/photos/caf\uefe9.jpg");
  EXPECT_EQ(os_path(catalogued), on_disk);
  // Bytes that are already in disk form pass unchanged, so a caller may convert without knowing
  // which form it holds.
  EXPECT_EQ(os_path(on_disk), on_disk);
  EXPECT_EQ(text_path("/photos/caf\uefe9.jpg"), on_disk);
  EXPECT_EQ(os_path("/photos/\xc3\xa9t\xc3\xa9.jpg").native(), "/photos/\xc3\xa9t\xc3\xa9.jpg");
}

}  // namespace
}  // namespace sorvi
