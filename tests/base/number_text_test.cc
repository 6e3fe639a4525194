/*
 * Pins the texts that numbers are written as and the parser that reads decimals. The three writers
 * differ in when they use an exponent and whether a whole number keeps a ".0": 1e20 comes out as
 * 100000000000000000000, 1e20 or 100000000000000000000.0. The parser returns an empty optional for
 * a text it can't read as a whole.
 */
#include "base/number_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace sorvi {
namespace {

TEST(NumberText, PlainFormHasNoExponentAndNoFractionForWholeNumbers) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{48.5, "48.5"},   {2, "2"},       {0.35, "0.35"},    {1, "1"},
                        {-3.25, "-3.25"}, {0.1, "0.1"},   {1e-7, "0.0000001"}, {0, "0"},
                        {1e20, "100000000000000000000"}, {123456.789, "123456.789"}};
  for (const Case& c : cases) EXPECT_EQ(plain_number_text(c.value), c.text) << c.value;
}

TEST(NumberText, JsonRealsAlwaysShowThatTheyAreReals) {
  struct Case {
    double value;
    const char* text;
  };
  // The rows sit on both sides of the switch to an exponent: 1e15 is written out and 1e16 is not,
  // 0.00001 is written out and 0.000001 becomes 1e-6. A whole number gets ".0" unless it has an
  // exponent, which already marks it as a real.
  const Case cases[] = {
      {3, "3.0"},          {0.1, "0.1"},         {-2.5, "-2.5"},
      {0, "0.0"},          {1e15, "1000000000000000.0"}, {1e16, "1e16"},
      {1e20, "1e20"},      {1.5e-7, "1.5e-7"},   {0.00001, "0.00001"},
      {0.000001, "1e-6"},  {123456.789, "123456.789"}, {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_real_text(c.value), c.text) << c.value;
}

TEST(NumberText, ThirtyTwoBitRealsUseTheirOwnShortestDigits) {
  // Widened to double, 0.1f is 0.10000000149011612, so this text needs the digits to be chosen at
  // 32-bit precision.
  EXPECT_EQ(json_real_text(0.1f), "0.1");
  EXPECT_EQ(json_real_text(12.5f), "12.5");
  EXPECT_EQ(json_real_text(640.0f), "640.0");
}

TEST(NumberText, FloatDescriptionsKeepAPoint) {
  EXPECT_EQ(float_description_text(1.5), "1.5");
  EXPECT_EQ(float_description_text(7), "7.0");
  EXPECT_EQ(float_description_text(1e20), "100000000000000000000.0");
}

TEST(NumberText, ParsesWholeDecimalTextsOnly) {
  const std::pair<const char*, double> readable[] = {
      {"0.5", 0.5}, {"2", 2}, {"-0.01", -0.01}, {"+1e-2", 0.01}, {".5", 0.5}, {"5.", 5},
      {"1E3", 1000}};
  for (const auto& [text, value] : readable) {
    ASSERT_TRUE(parse_decimal(text).has_value()) << text;
    EXPECT_DOUBLE_EQ(*parse_decimal(text), value) << text;
  }
  EXPECT_TRUE(std::isinf(*parse_decimal("inf")));
  EXPECT_TRUE(std::isinf(*parse_decimal("-Infinity")));
  EXPECT_TRUE(std::isnan(*parse_decimal("NaN")));
  // Beyond the largest double, about 1.8e308: overflow reads as infinity, not as a failure.
  EXPECT_TRUE(std::isinf(*parse_decimal("1e999")));
  // Each text has something left over or missing: a blank at either end, a comma for the point,
  // two signs, an exponent without digits or digits without a number before them.
  for (const char* unreadable : {"", "abc", " 0.5", "0.5 ", "0,5", "+-5", "1e", "0x10", "--1", "e5"}) {
    EXPECT_EQ(parse_decimal(unreadable), std::nullopt) << '"' << unreadable << '"';
  }
}

}  // namespace
}  // namespace sorvi
