/*
 * Checks the text encodings against fixed examples, in both directions for base64 and percent
 * encoding, along with the shape of new UUIDs. Malformed input to a decoder gives nullopt.
 */
#include "base/encoding.h"

#include <set>

#include <gtest/gtest.h>

namespace sorvi {
namespace {

TEST(Encoding, UrlSafeBase64WithoutPadding) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Inputs of one to four bytes cover each remainder of a division by three. One byte needs two
  // letters, two need three, and three need four, with no padding added.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"},
      {std::string("\xfb\xff\xbf", 3), "-_-_"},  // the two URL-safe letters
      {"C:\\Photos\\IMG_0001.JPG", "QzpcUGhvdG9zXElNR18wMDAxLkpQRw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64_url_nopad(c.bytes), c.text);
    EXPECT_EQ(decode_base64_url_nopad(c.text), c.bytes);
  }
  EXPECT_EQ(decode_base64_url_nopad("Zg=="), std::nullopt);  // padding is not part of the form
  // A single letter carries six bits, too few for one byte, so it cannot be a complete text.
  EXPECT_EQ(decode_base64_url_nopad("Z"), std::nullopt);
}

TEST(Encoding, HexIsLowerCase) { EXPECT_EQ(hex_lower(std::string("\x00\xab\x7f", 3)), "00ab7f"); }

TEST(Encoding, UuidsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = new_uuid_v4();
    // The length is asserted first because the positions 14 and 19 are read next. They hold the
    // version digit and the variant, which is one of 8, 9, a or b.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    EXPECT_EQ(id, [&] {
      std::string lower = id;
      for (char& c : lower) c = static_cast<char>(std::tolower(c));
      return lower;
    }());
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Encoding, PercentEncodingKeepsOnlyUnreservedCharacters) {
  // Encoding works on UTF-8 bytes, so È becomes the two groups %C3%88.
  EXPECT_EQ(percent_encode("/home/ann/Ète été 1.jpg"),
            "%2Fhome%2Fann%2F%C3%88te%20%C3%A9t%C3%A9%201.jpg");
  EXPECT_EQ(percent_encode("a-b_c.d~e"), "a-b_c.d~e");
  EXPECT_EQ(percent_decode("%2Fhome%2Fann%2F%C3%88te%20x"), "/home/ann/Ète x");
  EXPECT_EQ(percent_decode("100%"), std::nullopt);
  EXPECT_EQ(percent_decode("%zz"), std::nullopt);
  // The escape is well formed, yet a decoded zero byte is refused.
  EXPECT_EQ(percent_decode("a%00b"), std::nullopt);
}

}  // namespace
}  // namespace sorvi
