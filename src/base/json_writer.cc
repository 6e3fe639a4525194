/*
 * Appends JSON text straight onto the end of the caller's string. Value calls go through
 * before_value, which settles the comma, and string values and keys share append_json_string for
 * quoting. need_comma_ is the only state kept between calls: nesting needs no stack, because a
 * closed container is itself a value that the next sibling must be separated from.
 */
#include "base/json_writer.h"

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"

namespace sorvi {

void append_json_string(std::string& out, std::string_view value) {
  constexpr char kHex[] = "0123456789abcdef";
  const std::size_t start = out.size();
  out += '"';
  // Start of the run not yet copied. Plain bytes are only stepped over and go out in one append at
  // the next escape or at the end: for a"b, the a is appended at i = 1 and plain_from becomes 2.
  std::size_t plain_from = 0;
  bool checked_utf8 = false;
  // One pass over the text, as a page of media items holds tens of thousands of strings.
  // Its validity as UTF-8 is checked once, from the first byte beyond ASCII: everything
  // before that byte is whole characters.
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c >= 0x80) {
      if (!checked_utf8) {
        if (!is_valid_utf8(value.substr(i))) {
          // Drops the opening quote and everything already escaped, then starts over on repaired
          // text. lossy_utf8 returns valid UTF-8, so the second call cannot land here again.
          out.resize(start);
          append_json_string(out, lossy_utf8(value));
          return;
        }
        checked_utf8 = true;
      }
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(value, plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(value, plain_from, value.size() - plain_from);
  out += '"';
}

void JsonWriter::before_value() {
  if (need_comma_) out_ += ',';
  need_comma_ = true;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonWriter::real(double value) {
  before_value();
  out_ += std::isfinite(value) ? json_real_text(value) : "null";
}

void JsonWriter::real(float value) {
  before_value();
  out_ += std::isfinite(value) ? json_real_text(value) : "null";
}

void JsonWriter::string(std::string_view value) {
  before_value();
  append_json_string(out_, value);
}

void JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
}

void JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  need_comma_ = false;
}

void JsonWriter::key(std::string_view name) {
  if (need_comma_) out_ += ',';
  append_json_string(out_, name);
  out_ += ':';
  // before_value would leave the flag true and put a comma between the colon and the value.
  need_comma_ = false;
}

void JsonWriter::end_object() {
  out_ += '}';
  // Needed even after an empty object, where begin_object left the flag false: in [{},1] the comma
  // comes from here.
  need_comma_ = true;
}

void JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  need_comma_ = false;
}

void JsonWriter::end_array() {
  out_ += ']';
  need_comma_ = true;
}

}  // namespace sorvi
