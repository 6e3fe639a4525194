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
  std::string out;
  JsonWriter(out).string("a\xff" "b");
  EXPECT_EQ(out, "\"a\xEF\xBF\xBD" "b\"");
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
