#include "core/db/face_box.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/json_codec.h"

namespace sorvi::db {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An integer of up to this many digits is exact in an int64_t; longer ones are left to
// the parser, which reads them as it reads integers past that range.
constexpr std::size_t kPlainIntegerDigits = 18;

// The JSON number at the start of `text` as the parser reads it (an integer exactly,
// then as a 64-bit real; a fraction or exponent as the nearest 64-bit real, as strtod
// gives it), and how many characters it took; none when it is no JSON number or one
// the plain reading leaves to the parser.
std::optional<std::pair<double, std::size_t>> plain_number(std::string_view text) {
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  const std::size_t digits_from = at;
  if (at == text.size() || !is_digit(text[at])) return std::nullopt;
  if (text[at] == '0') {
    ++at;
  } else {
    while (at < text.size() && is_digit(text[at])) ++at;
  }
  const std::size_t integer_digits = at - digits_from;
  bool integral = true;
  if (at < text.size() && text[at] == '.') {
    integral = false;
    ++at;
    const std::size_t from = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    if (at == from) return std::nullopt;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    integral = false;
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t from = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    if (at == from) return std::nullopt;
  }
  if (integral) {
    // The parser keeps an integer as one (so "-0" is 0) and widens it to a real when
    // asked for one.
    if (integer_digits > kPlainIntegerDigits) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t k = digits_from; k < at; ++k) value = value * 10 + (text[k] - '0');
    return std::pair(static_cast<double>(negative ? -value : value), at);
  }
  // Correctly rounded, as strtod is; a number out of range (which the parser refuses,
  // or reads as a subnormal) is left to it.
  double value = 0;
  const std::from_chars_result read = std::from_chars(text.data(), text.data() + at, value);
  if (read.ec != std::errc() || read.ptr != text.data() + at || !std::isfinite(value)) {
    return std::nullopt;
  }
  return std::pair(value, at);
}

// Hands each number of a text that is a plain array of plain numbers to `take`, as a
// 32-bit real; false (after some, maybe) for any other text, which may still be a box
// the parser reads.
template <class Take>
bool plain_numbers(std::string_view text, Take&& take) {
  std::size_t at = 0;
  const auto skip_blanks = [&] {
    while (at < text.size() && is_blank(text[at])) ++at;
  };
  skip_blanks();
  if (at == text.size() || text[at] != '[') return false;
  ++at;
  skip_blanks();
  if (at < text.size() && text[at] == ']') {
    ++at;
  } else {
    for (;;) {
      const std::optional<std::pair<double, std::size_t>> number = plain_number(text.substr(at));
      if (!number) return false;
      take(static_cast<float>(number->first));
      at += number->second;
      skip_blanks();
      if (at == text.size()) return false;
      if (text[at] == ']') {
        ++at;
        break;
      }
      if (text[at] != ',') return false;
      ++at;
      skip_blanks();
    }
  }
  skip_blanks();
  return at == text.size();
}

float area_of(float width, float height) {
  const float area = height * width;
  return std::isnan(area) || area < 0 ? 0 : area;
}

}  // namespace

std::vector<float> parse_bbox(std::string_view bbox_json) {
  std::vector<float> plain;
  plain.reserve(4);
  if (plain_numbers(bbox_json, [&](float value) { plain.push_back(value); })) return plain;
  Result<Json> parsed = parse_json_text(bbox_json);
  if (!parsed || !parsed->is_array()) return {};
  std::vector<float> box;
  for (const Json& element : *parsed) {
    if (!element.is_number()) return {};
    box.push_back(static_cast<float>(element.get<double>()));
  }
  return box;
}

float face_area(std::string_view bbox_json) {
  // The overview weighs every named face: the plain form's area is taken as it is read.
  std::size_t count = 0;
  float width = 0, height = 0;
  const bool plain = plain_numbers(bbox_json, [&](float value) {
    if (count == 2) width = value;
    if (count == 3) height = value;
    ++count;
  });
  if (!plain) return box_area(parse_bbox(bbox_json));
  return count < 4 ? 0 : area_of(width, height);
}

float box_area(const std::vector<float>& box) {
  return box.size() < 4 ? 0 : area_of(box[2], box[3]);
}

}  // namespace sorvi::db
