/*
 * Turns one EXIF value into the text or number the catalogue keeps, the value's exiv2 type
 * choosing the path. Helpers first take the bytes or typed elements out of the value, then quote,
 * join or divide them. A type or element count that does not fit leads to an empty result or a
 * more general text, not to an error. No state is kept between calls.
 */
#include "core/media/exif_value_text.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "base/encoding.h"
#include "base/number_text.h"

namespace sorvi::media {
namespace {

// Byte order makes no difference to the single-byte elements of ASCII and undefined values; fixing
// it lets wider elements that reach the hexadecimal fallback print alike whatever the file's
// order.
std::string raw_bytes(const Exiv2::Value& value) {
  std::string bytes(static_cast<std::size_t>(value.size()), '\0');
  if (!bytes.empty()) value.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
  return bytes;
}

// The strings of an ASCII value: trailing NULs dropped, the rest split at each NUL.
std::vector<std::string_view> ascii_strings(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  std::vector<std::string_view> strings;
  // Runs at least once, so even an empty value gives one empty string and the caller may use
  // front() or resize(1) unchecked. "a", NUL, NUL, "b" gives three strings, the middle one empty.
  // The views point into the caller's bytes.
  for (;;) {
    const std::size_t end = bytes.find('\0');
    strings.push_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return strings;
}

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and spoil their
    // digits. A two-byte UTF-8 letter c3 a9 comes out as \xc3\xa9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7e) {
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += c;
    }
  }
  out += '"';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "YYYY:MM:DD HH:MM:SS" with digits, and colons or hyphens in the date.
std::optional<std::string> well_formed_date_time(std::string_view text) {
  // Only the shape is tested, not the calendar: 0000:00:00 00:00:00 passes too.
  if (text.size() != 19) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool ok = (i == 4 || i == 7)     ? (c == ':' || c == '-')
                    : i == 10              ? c == ' '
                    : (i == 13 || i == 16) ? c == ':'
                                           : is_digit(c);
    if (!ok) return std::nullopt;
  }
  std::string shown(text);
  shown[4] = '-';
  shown[7] = '-';
  return shown;
}

template <class Pair>
std::string rational_text(const Pair& r) {
  return fmt::format("{}/{}", r.first, r.second);
}

// A value whose class does not hold Element fails the cast and gives an empty text.
template <class Element, class Format>
std::string joined(const Exiv2::Value& value, Format&& format) {
  const auto* typed = dynamic_cast<const Exiv2::ValueType<Element>*>(&value);
  if (!typed) return {};
  std::string out;
  for (const Element& element : typed->value_) {
    if (!out.empty()) out += ", ";
    out += format(element);
  }
  return out;
}

// Goes through the value's own count() and toLong(), so one loop serves integers of different
// widths and signs without a cast to their class.
std::string integers_text(const Exiv2::Value& value) {
  std::string out;
  for (long i = 0; i < value.count(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{}", value.toLong(i));
  }
  return out;
}

// The pointer refers into the value and must not outlive it; null means another element class or
// no elements.
template <class Pair>
const Pair* first_pair(const Exiv2::Value& value) {
  const auto* typed = dynamic_cast<const Exiv2::ValueType<Pair>*>(&value);
  if (!typed || typed->value_.empty()) return nullptr;
  return &typed->value_.front();
}

// Dividing as doubles keeps the fraction and lets a zero denominator give infinity or NaN, which
// finite() turns into nothing.
template <class Pair>
double ratio(const Pair& r) {
  return static_cast<double>(r.first) / static_cast<double>(r.second);
}

std::optional<double> finite(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

// 48/1, 51/1, 3600/100 gives 48 + 0.85 + 0.01 = 48.86. One zero denominator among the three spoils
// the whole sum. The hemisphere is not applied here.
template <class Pair>
std::optional<double> degrees_of(const Exiv2::Value& value) {
  const auto* typed = dynamic_cast<const Exiv2::ValueType<Pair>*>(&value);
  if (!typed || typed->value_.size() < 3) return std::nullopt;
  const auto& v = typed->value_;
  return finite(ratio(v[0]) + ratio(v[1]) / 60.0 + ratio(v[2]) / 3600.0);
}

}  // namespace

std::string exif_display_text(const Exiv2::Value& value, ExifTextKind kind) {
  switch (value.typeId()) {
    case Exiv2::asciiString: {
      // Must outlive `strings`, whose views point into it.
      const std::string bytes = raw_bytes(value);
      std::vector<std::string_view> strings = ascii_strings(bytes);
      if (kind == ExifTextKind::kFirstString) strings.resize(1);
      // Trailing NULs are already gone, so a 20-byte value with its closing NUL still qualifies. A
      // malformed date-time goes on to be quoted like other text.
      if (kind == ExifTextKind::kDateTime && strings.size() == 1) {
        if (auto shown = well_formed_date_time(strings.front())) return *shown;
      }
      std::string out;
      for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0) out += ", ";
        append_quoted(out, strings[i]);
      }
      return out;
    }
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::tiffIfd:
      return integers_text(value);
    case Exiv2::unsignedRational:
      return joined<Exiv2::URational>(value, rational_text<Exiv2::URational>);
    case Exiv2::signedRational:
      return joined<Exiv2::Rational>(value, rational_text<Exiv2::Rational>);
    case Exiv2::tiffFloat:
      return joined<float>(value, [](float x) { return plain_number_text(x); });
    case Exiv2::tiffDouble:
      return joined<double>(value, [](double x) { return plain_number_text(x); });
    default:
      return "0x" + hex_lower(raw_bytes(value));
  }
}

std::string exif_exposure_text(const Exiv2::Value& value) {
  if (value.typeId() == Exiv2::unsignedRational) {
    // A zero denominator skips both forms, and so does a zero numerator below: 1/0 and 0/1 are
    // shown as they stand.
    if (const auto* r = first_pair<Exiv2::URational>(value); r && r->second > 0) {
      const double n = r->first;
      const double d = r->second;
      if (r->first > 0 && r->first < r->second) return "1/" + plain_number_text(d / n);
      if (r->first >= r->second) return plain_number_text(n / d);
    }
  }
  return exif_display_text(value);
}

std::optional<double> exif_gps_degrees(const Exiv2::Value& value) {
  switch (value.typeId()) {
    case Exiv2::unsignedRational:
      return degrees_of<Exiv2::URational>(value);
    case Exiv2::signedRational:
      return degrees_of<Exiv2::Rational>(value);
    default:
      return std::nullopt;
  }
}

std::optional<double> exif_first_rational(const Exiv2::Value& value) {
  // SRATIONAL is refused here, though exif_gps_degrees takes it.
  if (value.typeId() != Exiv2::unsignedRational) return std::nullopt;
  const auto* r = first_pair<Exiv2::URational>(value);
  if (!r) return std::nullopt;
  return finite(ratio(*r));
}

std::optional<std::int32_t> exif_first_integer(const Exiv2::Value& value) {
  const Exiv2::TypeId type = value.typeId();
  if (type != Exiv2::unsignedLong && type != Exiv2::unsignedShort && type != Exiv2::unsignedByte) {
    return std::nullopt;
  }
  if (value.count() < 1) return std::nullopt;
  const long number = value.toLong(0);
  // Where long has 32 bits, a LONG above 2147483647 arrives negative and the lower bound rejects
  // it; where long is wider, the upper bound does.
  if (number < 0 || number > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(number);
}

}  // namespace sorvi::media
