#include "base/text.h"

#include <gtest/gtest.h>

namespace sorvi {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpace) {
  const std::pair<const char*, const char*> cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\r\v\fx\x20", "x"},
      {"\u00A0\u2003\u3000Paris\u202F\u205F\u0085", "Paris"},
      {"\u2028\u2029", ""},
      {"", ""},
      {"\u200Bz", "\u200Bz"},  // zero-width space is not white space
      // Whole at both ends, whatever lies between; a blank or a non-ASCII end is looked at.
      {"a\u3000 \xff\xfe b", "a\u3000 \xff\xfe b"},
      {"a\u3000", "a"},
      {"\xc2\xa0" "a", "a"},
      {"x", "x"},
      {"\xff" "a\xa0", "\xff" "a\xa0"},  // bytes that are no character are not blanks
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim(text), trimmed) << text;
  EXPECT_TRUE(is_blank(" \u00A0 "));
  EXPECT_FALSE(is_blank(" . "));
}

TEST(Text, LowerCasingIsFullUnicode) {
  EXPECT_EQ(to_lower("ÉTÉ À PARIS"), "été à paris");
  EXPECT_EQ(to_lower("ΣΟΦΟΣ"), "σοφος");  // final sigma
  EXPECT_EQ(to_lower("İ"), "i\u0307");
  EXPECT_EQ(to_lower("ÅLAND"), "åland");
  EXPECT_EQ(ascii_lower("ÉTÉ Paris"), "ÉtÉ paris");  // only A to Z fold
  EXPECT_TRUE(ascii_iequals("Family", "FAMILY"));
  EXPECT_FALSE(ascii_iequals("é", "É"));
}

TEST(Text, Utf8ValidityAndLossyRepair) {
  EXPECT_TRUE(is_valid_utf8("héllo 𝄞"));
  for (const char* bad : {"\xff", "\xc3", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
  EXPECT_EQ(lossy_utf8("a\xff" "b\xc3"), "a\uFFFD" "b\uFFFD");
}

TEST(Text, DebugQuoteEscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(debug_quote(R"(C:\Photos\"x")"), R"("C:\\Photos\\\"x\"")");
  EXPECT_EQ(debug_quote("a\nb\tc\x01"), "\"a\\nb\\tc\\u{1}\"");
  EXPECT_EQ(debug_quote("é"), "\"é\"");
  EXPECT_EQ(quoted_path("/a/\"b\""), R"("/a/\"b\"")");
}

}  // namespace
}  // namespace sorvi
