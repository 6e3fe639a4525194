#pragma once
// How single EXIF values become the texts and numbers the catalogue stores. Internal to
// sorvi::media (exiv2 types stay out of the public headers).
//
// Display text of a value:
// - ASCII: each string between double quotes, with a backslash before every double
//   quote and backslash, and every byte outside printable ASCII written \xNN (two
//   lower-case hexadecimal digits); several strings in one value are joined by ", ".
//   Trailing NUL bytes end the value (cameras pad fixed-size fields with them); other
//   NUL bytes separate strings.
// - A date-time tag whose value is one well-formed EXIF date-time (19 bytes:
//   "YYYY:MM:DD HH:MM:SS", digits, colons or hyphens between the date fields) displays
//   as "YYYY-MM-DD HH:MM:SS", unquoted.
// - A name (ExifTextKind::kFirstString): an ASCII value ends at its first NUL, as every
//   other reader takes it; what follows is ignored ("Nokia", NUL, "2" is "Nokia").
// - Integers: the numbers joined by ", "; rationals: "n/d" joined by ", "; floating
//   values: their shortest decimal form; undefined bytes: "0x" and their hexadecimal
//   digits.

#include <cstdint>
#include <exiv2/value.hpp>
#include <optional>
#include <string>

namespace sorvi::media {

enum class ExifTextKind { kPlain, kDateTime, kFirstString };

std::string exif_display_text(const Exiv2::Value& value, ExifTextKind kind = ExifTextKind::kPlain);

// ExposureTime as photographers write it: for a RATIONAL n/d with 0 < n < d, "1/" and
// d / n (1/250; 10/1250 gives 1/125); for n ≥ d > 0, n / d (2, 2.5); anything else as
// its display text.
std::string exif_exposure_text(const Exiv2::Value& value);

// Decimal degrees of a GPS coordinate: a RATIONAL or SRATIONAL value with at least
// three elements d, m, s gives d + m / 60 + s / 3600 (further elements ignored).
// Nothing for other values, or when a zero denominator leaves no finite number.
std::optional<double> exif_gps_degrees(const Exiv2::Value& value);

// The first element of a RATIONAL value as n / d. Nothing for other types, an empty
// value or a zero denominator.
std::optional<double> exif_first_rational(const Exiv2::Value& value);

// The first element of a LONG, SHORT or BYTE value. Nothing for other types, an empty
// value or a number beyond the 32-bit signed range.
std::optional<std::int32_t> exif_first_integer(const Exiv2::Value& value);

}  // namespace sorvi::media
