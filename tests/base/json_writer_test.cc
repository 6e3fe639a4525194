/*
 * Compares the text JsonWriter leaves in the caller's string with the exact JSON expected. Calls
 * follow the nesting of the document: begin, then keys and values, then end, while the writer
 * itself places the commas. The cases cover escaping, repair of invalid UTF-8 and separators.
 */
#include "base/json_writer.h"

#include <cmath>

#include <gtest/gtest.h>

namespace sorvi {
namespace {

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  std::string out;
  JsonWriter(out).string("q\" b\\ n\n t\t u\x01 \x7f \b\f\r é");
  EXPECT_EQ(out, "\"q\\\" b\\\\ n\\n t\\t u\\u0001 \x7f \\b\\f\\r é\"");
}

TEST(JsonWriter, ReplacesInvalidUtf8SoTheOutputStaysJson) {
  struct Case {
    const char* name;
    std::string text;
    std::string json;
  };
  // Literals are split after \xff because a hex escape takes in every hex digit that follows, so a
  // joined b would become part of it. In the last case E2 and 82 each become their own U+FFFD,
  // hence two replacements.
  const Case cases[] = {
      {"a stray byte", "a\xff" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"after escapes", "q\"\n\xff", "\"q\\\"\\n\xEF\xBF\xBD\""},
      {"after a valid character", "\xC3\xA9\t\xC3", "\"\xC3\xA9\\t\xEF\xBF\xBD\""},
      {"a sequence cut short", "ab\xE2\x82", "\"ab\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // After a first element, so that a redone string starts where it should.
    std::string out;
    JsonWriter w(out);
    w.begin_array();
    w.string("x");
    w.string(c.text);
    w.end_array();
    EXPECT_EQ(out, "[\"x\"," + c.json + "]");
  }
}

TEST(JsonWriter, PlacesCommasBetweenMembersAndElements) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("a");
  w.integer(-1);
  w.key("b");
  w.begin_array();
  w.real(3.0);
  // JSON has no NaN, so null stands in its place.
  w.real(std::nan(""));
  w.begin_object();
  w.end_object();
  w.unsigned_integer(18446744073709551615ull);
  w.end_array();
  w.key("c");
  w.boolean(true);
  w.key("d");
  w.null();
  w.end_object();
  EXPECT_EQ(out, R"({"a":-1,"b":[3.0,null,{},18446744073709551615],"c":true,"d":null})");
}

}  // namespace
}  // namespace sorvi
