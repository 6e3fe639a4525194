/*
 * Checks the JSON layer through one sample record: reading it from objects and arrays, the exact
 * error texts, integer limits, and writing. The JsonRecord specialisation lists the fields once,
 * and that list drives both reading and writing. Reading goes from text to a Json value to the
 * record, and a failure at either stage comes back as an error with a message.
 */
#include "base/json_codec.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace sorvi {

// A small record exercising every kind of field.
struct Sample {
  // The field initialisers serve as the values for fields that are absent. flag starts as true so
  // that this can be told apart from a plain false.
  std::int64_t count = 0;
  std::string name;
  std::optional<double> ratio;
  std::vector<std::int64_t> ids;
  bool flag = true;
};

template <>
struct JsonRecord<Sample> {
  static constexpr std::string_view kName = "Sample";
  // The order here fixes both the positions in an array and the order of the written keys.
  // defaulted() lets an object omit the key, while may_be_left_off() lets an array end before the
  // field. So [3,\"x\",null] is accepted, but [3,\"x\"] is refused because ratio has to be
  // present.
  static constexpr auto kFields =
      std::make_tuple(field("count", &Sample::count), field("name", &Sample::name),
                      field("ratio", &Sample::ratio).defaulted(),
                      field("ids", &Sample::ids).defaulted().may_be_left_off(),
                      field("flag", &Sample::flag).defaulted().may_be_left_off());
};

namespace {

// Folds success and failure into one string, so that a table of inputs and messages can be
// compared directly.
std::string read_error(std::string_view text) {
  Result<Sample> read = read_json_text<Sample>(text);
  return read ? "ok" : read.error().plain_text();
}

TEST(JsonCodec, DescribesValuesAsTheMessagesNameThem) {
  // The kind follows the spelling of the number: 7 is an integer, while 7.0 and 1e2 are floating
  // point and always show a fraction, the latter as 100.0.
  const std::pair<const char*, const char*> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"7", "integer `7`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {"7.0", "floating point `7.0`"},
      {"1e2", "floating point `100.0`"},
      {R"("a\"b\\c")", R"(string "a\"b\\c")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [json, description] : cases) {
    EXPECT_EQ(describe_json_value(Json::parse(json)), description) << json;
  }
}

TEST(JsonCodec, ReadsObjectsByKeyWithDefaults) {
  // The keys stand in another order than the fields, and the unknown key \"extra\" is skipped
  // without an error.
  Result<Sample> read = read_json_text<Sample>(R"({"name":"x","count":3,"extra":[1,{}]})");
  ASSERT_TRUE(read) << read.error().plain_text();
  EXPECT_EQ(read->count, 3);
  EXPECT_EQ(read->name, "x");
  EXPECT_EQ(read->ratio, std::nullopt);
  EXPECT_TRUE(read->ids.empty());
  EXPECT_TRUE(read->flag);  // the record's own default
}

TEST(JsonCodec, ReadsArraysByPosition) {
  Result<Sample> read = read_json_text<Sample>(R"([3,"x",0.5,[4,4,1],false])");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->ratio, 0.5);
  EXPECT_EQ(read->ids, (std::vector<std::int64_t>{4, 4, 1}));
  EXPECT_FALSE(read->flag);
  EXPECT_EQ(read_error(R"([3,"x",null])"), "ok");
}

TEST(JsonCodec, RefusesWithTheReaderMessages) {
  // An integer outside the range gives \"invalid value\", whereas a floating point number gives
  // \"invalid type\" even when it is whole, as 3.0 is. The lengths reported for short arrays are
  // the counts found, against all 5 fields of the record.
  const std::pair<const char*, const char*> cases[] = {
      {R"("x")", R"(invalid type: string "x", expected struct Sample)"},
      {"null", "invalid type: null, expected struct Sample"},
      {R"({"name":"x"})", "missing field `count`"},
      {R"({})", "missing field `count`"},
      {R"({"count":1.5,"name":"x"})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"count":3.0,"name":"x"})", "invalid type: floating point `3.0`, expected i64"},
      {R"({"count":18446744073709551615,"name":"x"})",
       "invalid value: integer `18446744073709551615`, expected i64"},
      {R"({"count":1e30,"name":"x"})", "invalid type: floating point `1000000000000000000000000000000.0`, expected i64"},
      {R"({"count":1,"name":null})", "invalid type: null, expected a string"},
      {R"({"count":1,"name":"x","ids":null})", "invalid type: null, expected a sequence"},
      {R"({"count":1,"name":"x","ids":[1,2.5]})", "invalid type: floating point `2.5`, expected i64"},
      {R"({"count":1,"name":"x","ratio":"a"})", R"(invalid type: string "a", expected f64)"},
      {R"({"count":1,"name":"x","flag":1})", "invalid type: integer `1`, expected a boolean"},
      // A wrong value is reported before a missing field, and of two wrong values the
      // one under the smaller key.
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"name":5,"count":"c"})", R"(invalid type: string "c", expected i64)"},
      {R"([3])", "invalid length 1, expected struct Sample with 5 elements"},
      {R"([])", "invalid length 0, expected struct Sample with 5 elements"},
      {R"([3,"x"])", "invalid length 2, expected struct Sample with 5 elements"},
      {R"([3,"x",null,[],true,6])", "invalid length 6, expected fewer elements in array"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(read_error(json), message) << json;
}

TEST(JsonCodec, ReadsIntegersWithinTheirTypeOnly) {
  // The smallest and largest values are accepted and the next one up is refused, so a number is
  // never wrapped or cut to fit. A negative number for an unsigned type is refused in the same
  // way.
  EXPECT_EQ(read_json<std::int64_t>(Json::parse("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(read_json<std::int64_t>(Json::parse("9223372036854775807")), INT64_MAX);
  EXPECT_EQ(read_json<std::int64_t>(Json::parse("9223372036854775808")).error().plain_text(),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(read_json<std::uint32_t>(Json::parse("4294967295")), 4294967295u);
  EXPECT_EQ(read_json<std::uint32_t>(Json::parse("4294967296")).error().plain_text(),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(read_json<std::uint32_t>(Json::parse("-1")).error().plain_text(),
            "invalid value: integer `-1`, expected u32");
  // The other direction is allowed: an integer may stand where a floating point number is
  // expected.
  EXPECT_EQ(read_json<double>(Json::parse("3")), 3.0);
}

TEST(JsonCodec, ParsingRefusesInvalidUtf8AndOutOfRangeNumbers) {
  // The byte 0xff occurs in no valid UTF-8 text, so parsing has to fail before any record is read.
  Result<Json> bad_utf8 = parse_json_text("{\"a\":\"\xff\"}");
  ASSERT_FALSE(bad_utf8);
  EXPECT_NE(bad_utf8.error().plain_text().find("UTF-8"), std::string::npos)
      << bad_utf8.error().plain_text();
  // 1e400 lies beyond the largest double, about 1.8e308, and is reported instead of becoming
  // infinity.
  EXPECT_EQ(parse_json_text("[1e400]").error().plain_text(), "number overflow parsing '1e400'");
  EXPECT_FALSE(parse_json_text("{\"a\":"));
  EXPECT_TRUE(parse_json_text("{\"a\":\"é\"}"));
}

TEST(JsonCodec, WritesRecordsInDeclaredOrder) {
  Sample s;
  s.count = 2;
  s.name = "n";
  s.ids = {1, 2};
  // Every field is written, even one holding its default, and an empty optional becomes null.
  EXPECT_EQ(to_json_text(s), R"({"count":2,"name":"n","ratio":null,"ids":[1,2],"flag":true})");
}

// A list is written as its elements one after another, whether its text is short or
// long enough to be measured first; a long one is held in exactly its own size.
TEST(JsonCodec, WritesListsOfEverySizeAsTheirElements) {
  // The remainders vary the shape from element to element, so an estimate based on one element
  // would not fit them all. For k = 6 the name starts with six x, ratio is 3.0 and ids holds a
  // single 6.
  const auto element = [](std::size_t k) {
    Sample s;
    s.count = static_cast<std::int64_t>(k);
    // Escapes and characters beyond ASCII make a text longer than its value.
    s.name = std::string(k % 97, 'x') + "\"\\\n\u00e9";
    if (k % 3 == 0) s.ratio = 0.5 * static_cast<double>(k);
    s.ids.assign(k % 5, static_cast<std::int64_t>(k));
    return s;
  };
  // Each element's text is about 100 bytes: the foreseen part starts near 10,000.
  const std::size_t around_threshold = kForeseenJsonFrom / 100;
  // The counts cover the empty list, where no comma may appear, and lengths meant to fall on both
  // sides of the threshold.
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3},
                                  around_threshold / 2, 2 * around_threshold,
                                  5 * around_threshold}) {
    SCOPED_TRACE(count);
    std::vector<Sample> list;
    std::string expected = "[";
    for (std::size_t k = 0; k < count; ++k) {
      list.push_back(element(k));
      if (k > 0) expected += ',';
      // The expected text is built from elements written singly, so writing a whole list must
      // match that byte for byte, whichever way it takes.
      expected += to_json_text(list.back());
    }
    expected += ']';
    const std::string text = to_json_text(list);
    EXPECT_EQ(text, expected);
    // Written into one reservation near its size, never grown by doubling.
    if (text.size() > 2 * kForeseenJsonFrom) {
      EXPECT_GE(text.capacity(), text.size());
      // The spare room may be at most a quarter of the text: 40,000 bytes may occupy up to 50,000.
      // Lists shorter than twice the threshold are left out of this check.
      EXPECT_LE(text.capacity(), text.size() + text.size() / 4);
    }
  }
  // Inner empty lists must still appear as [] and keep their commas.
  const std::vector<std::vector<std::int64_t>> nested = {{}, {1, -2}, {}};
  EXPECT_EQ(to_json_text(nested), "[[],[1,-2],[]]");
}

}  // namespace
}  // namespace sorvi
