#pragma once
// Decimal texts of numbers. Every form uses the shortest digits that read back as the
// same value, so 0.1 is written 0.1 and not with the digits of its binary expansion.

#include <optional>
#include <string>
#include <string_view>

namespace sorvi {

// The plain form: no exponent, no fraction for whole numbers (2, 48.5, 0.0000001).
// Used in messages and in stored settings. Not finite: "NaN", "inf", "-inf".
std::string plain_number_text(double value);

// The JSON form of a finite 64-bit real: always a decimal point or an exponent
// (3.0, 0.35, 1e20, 1.5e-7), so the text says the value is a real: the JSON reader
// (json_codec.h) refuses a number with a point or an exponent where an integer is
// expected, so a real can never be taken for a count or an id on the way back.
std::string json_real_text(double value);

// The same for a 32-bit real (the elements of face boxes).
std::string json_real_text(float value);

// The plain form with ".0" added to whole numbers (7.0, 1.5): how a floating value is
// described in the messages of the JSON reader.
std::string float_description_text(double value);

// Reads a whole text as a decimal floating-point number, independent of the locale:
// an optional sign, digits with a full stop, an optional exponent; also inf, infinity
// and nan in any letter case. Anything else around the number makes it unreadable.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace sorvi
