#pragma once
// JsonWriter: appends compact JSON text to a string in one pass, with no tree in
// between. The caller is responsible for a well-formed sequence of calls (a key before
// every value inside an object); commas are placed by the writer.
//
// One thread at a time.

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvi {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  // A finite real in its shortest form with a point or exponent (3.0); not finite: null.
  void real(double value);
  void real(float value);
  // A string; quotation mark, reverse solidus and control characters escaped, every
  // other character as UTF-8 (invalid UTF-8 replaced by U+FFFD).
  void string(std::string_view value);
  // An already written JSON value, inserted as it is.
  void raw(std::string_view json);

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

 private:
  void before_value();

  std::string& out_;
  bool need_comma_ = false;
};

// Appends `value` as a JSON string to `out` (no comma handling).
void append_json_string(std::string& out, std::string_view value);

}  // namespace sorvi
