// Face boxes: the plain texts read without a JSON document give the numbers the JSON
// parser gives, bit for bit, and every other text is read as the parser reads it.

#include "core/db/face_box.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json_codec.h"

namespace sorvi::db {
namespace {

// The box as the JSON parser reads it: the reference.
std::vector<float> parsed_box(std::string_view text) {
  Result<Json> parsed = parse_json_text(text);
  if (!parsed || !parsed->is_array()) return {};
  std::vector<float> box;
  for (const Json& element : *parsed) {
    if (!element.is_number()) return {};
    box.push_back(static_cast<float>(element.get<double>()));
  }
  return box;
}

// Equal bit for bit: -0 is not 0.
std::vector<std::uint32_t> bits(const std::vector<float>& box) {
  std::vector<std::uint32_t> out;
  for (float v : box) out.push_back(std::bit_cast<std::uint32_t>(v));
  return out;
}

TEST(FaceBox, ReadsEveryTextAsTheJsonParserDoes) {
  const char* texts[] = {
      // Plain forms.
      "[10,20.5,30,40]", " [10, 20.5, 30, 40]\n", "\t[ 1 ,\r2 ]  ", "[]", "[ ]", "[0]",
      "[-0]", "[-0.0]", "[0.0]", "[-0e0]", "[1e2,1E2,1e+2,1e-2,1.5E-3]", "[0.1,0.2,0.3]",
      "[3635.1,1594.0,1047.0,1308.7]", "[0,0,0.0009,0.001]", "[16777216,16777217,16777219]",
      "[123456789012345678,-123456789012345678]", "[0.30000000000000004441]",
      "[1.00000005960464477539]", "[1.0000000596046447]", "[3.4028235e38,3.4028236e38,1e39]",
      "[-1e39]", "[1e-45,1e-46,7e-46]", "[2.2250738585072014e-308,4.9e-324,1e-400]",
      "[1.7976931348623157e308]",
      // Forms left to the parser: long integers, and texts that are no plain array.
      "[1234567890123456789]", "[12345678901234567890]", "[123456789012345678901234567890]",
      "[-9223372036854775808]", "[-9223372036854775809]", "[1e999]", "[-1e999]",
      "\xEF\xBB\xBF[1,2,3,4]", "[1,2,3,4] x", "[1,2,3,4", "[1,2,]", "[,1]", "[01]", "[-]",
      "[+1]", "[.5]", "[1.]", "[1.e2]", "[1e]", "[1e+]", "[0x10]", "[NaN]", "[Infinity]",
      "[1,\"2\",3,4]", "[1,[2],3]", "[1,null]", "[true]", "{\"x\":1}", "null", "1", "",
      "  ", "[1 2]", "[1,,2]", "[[]]", "[1]]", "[1]\x00", "[1,2,3,4]//", "[1,2,3,4]\v",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(bits(parse_bbox(text)), bits(parsed_box(text)));
    EXPECT_EQ(bits({face_area(text)}), bits({box_area(parsed_box(text))}));
  }
}

// Random numbers in every form a JSON writer gives them, near the edges of a float's
// precision, read in boxes of one to six.
TEST(FaceBox, RandomNumbersReadAsTheParserReadsThem) {
  std::mt19937_64 random(71);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> exponent(-40, 40), digits(1, 20), count(1, 6);
  const auto number = [&]() -> std::string {
    switch (random() % 5) {
      case 0: return fmt::format("{}", static_cast<std::int64_t>(random() >> (random() % 64)) *
                                           (random() % 2 ? 1 : -1));
      case 1: return fmt::format("{:.{}g}", unit(random) * 4000, digits(random));
      case 2: return fmt::format("{:.{}e}", unit(random), digits(random));
      case 3: return fmt::format("{}e{}", unit(random), exponent(random));
      default: {
        // The halfway points between floats, and their neighbours.
        const float f = static_cast<float>(unit(random) * 2000);
        const double half = (static_cast<double>(f) +
                             static_cast<double>(std::nextafter(f, 1e9f))) / 2;
        return fmt::format("{:.{}g}", std::nextafter(half, random() % 2 ? 0.0 : 1e9), 17);
      }
    }
  };
  for (int k = 0; k < 20000; ++k) {
    std::string text = "[";
    for (int n = count(random); n > 0; --n) text += number() + (n > 1 ? "," : "");
    text += "]";
    SCOPED_TRACE(text);
    ASSERT_EQ(bits(parse_bbox(text)), bits(parsed_box(text)));
    ASSERT_EQ(bits({face_area(text)}), bits({box_area(parsed_box(text))}));
  }
}

TEST(FaceBox, AreasOfBoxes) {
  const struct {
    const char* text;
    float area;
  } cases[] = {
      {"[0,0,10,15]", 150}, {"[5,5,0.5,0.5,9]", 0.25f}, {"[0,0,-10,15]", 0}, {"[0,0,10]", 0},
      {"not json", 0},      {"[0,0,1e999,1]", 0},       {"[0,0,1e39,1]", INFINITY},
      {"[0,0,16777217,1]", 16777216},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(face_area(c.text), c.area);
  }
}

}  // namespace
}  // namespace sorvi::db
