#pragma once
// The keys of the catalogue's two place caches. Pure functions; safe from any thread.

#include <string>
#include <string_view>

namespace sorvi::places {

// The key of the reverse-geocode cache: latitude and longitude in fixed-point notation
// with five decimals, joined by a comma ("48.85661,2.35222"). Coordinates that agree
// to five decimals share one key, and so one look-up. A negative value keeps its sign,
// also when it rounds to zero ("-0.00000").
std::string coordinate_key(double lat, double lon);

// The key of the place cache: the text trimmed, every inner run of Unicode white space
// made one blank, then lower-cased by the full Unicode mapping. "Paris,  France" and
// "paris, france" share a key.
std::string normalize_place_key(std::string_view text);

}  // namespace sorvi::places
