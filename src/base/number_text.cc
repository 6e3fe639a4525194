#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace sorvi {

namespace {

// Shortest round-trip digits of a finite, non-zero value and the decimal exponent of
// the first digit: value = 0.d1d2d3... x 10^(point), i.e. digits "15", point 1 is 1.5.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; "0" for zero
  int point = 1;       // position of the decimal point relative to the digits
};

template <class Float>
Decimal shortest_decimal(Float value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  Decimal decimal;
  if (!text.empty() && text.front() == '-') {
    decimal.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  const std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  for (char c : mantissa) {
    if (c != '.') decimal.digits += c;
  }
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  decimal.point = exponent + 1;
  if (decimal.digits == "0") decimal.point = 1;
  return decimal;
}

// Positional form of a decimal: digits with the point placed, padded with zeros.
std::string positional(const Decimal& d) {
  std::string out = d.negative ? "-" : "";
  const int length = static_cast<int>(d.digits.size());
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= length) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - length), '0');
  } else {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.point));
  }
  return out;
}

// The JSON number layout: positional with ".0" for moderate magnitudes, otherwise
// scientific with the fewest characters (1e20, 1.5e-7).
template <class Float>
std::string json_layout(Float value, int max_integer_digits) {
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  const Decimal d = shortest_decimal(value);
  const int length = static_cast<int>(d.digits.size());
  if (d.point >= length && d.point <= max_integer_digits) return positional(d) + ".0";
  if (d.point > 0 && d.point <= max_integer_digits) return positional(d);
  if (d.point > -5 && d.point <= 0) return positional(d);
  std::string out = d.negative ? "-" : "";
  out += d.digits.front();
  if (length > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += 'e';
  out += std::to_string(d.point - 1);
  return out;
}

}  // namespace

std::string plain_number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  return positional(shortest_decimal(value));
}

std::string json_real_text(double value) { return json_layout(value, 16); }

std::string json_real_text(float value) { return json_layout(value, 13); }

std::string float_description_text(double value) {
  std::string text = plain_number_text(value);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::optional<double> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  std::string lowered;
  for (char c : body) lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lowered == "inf" || lowered == "infinity") {
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (lowered == "nan") return std::nan("");
  // Only digits or a decimal point may follow the sign ("+-5" is no number).
  if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) {
    return std::nullopt;
  }
  // from_chars is locale-independent and must consume the whole text.
  double value = 0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value,
                                      std::chars_format::general);
  if (result.ptr != body.data() + body.size()) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range: an infinity or zero, as strtod rounds it.
    value = std::strtod(std::string(body).c_str(), nullptr);
  } else if (result.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace sorvi
