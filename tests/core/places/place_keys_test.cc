#include "core/places/place_keys.h"

#include <gtest/gtest.h>

namespace sorvi::places {
namespace {

TEST(CoordinateKey, FiveDecimalsRoundedJoinedByAComma) {
  struct Case {
    double lat, lon;
    const char* key;
  };
  for (const Case& c : {Case{48.856614, 2.3522219, "48.85661,2.35222"},
                        Case{-33.8688197, 151.2092955, "-33.86882,151.20930"},
                        Case{0.000004, -0.000004, "0.00000,-0.00000"},
                        Case{90, -180, "90.00000,-180.00000"},
                        Case{12.345678, 12.345674, "12.34568,12.34567"}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(coordinate_key(c.lat, c.lon), c.key);
  }
  // Coordinates that agree to five decimals share one key.
  EXPECT_EQ(coordinate_key(48.8566141, 2.3522219), coordinate_key(48.8566139, 2.3522221));
}

TEST(PlaceKey, TrimsCollapsesWhiteSpaceAndLowerCasesUnicode) {
  struct Case {
    const char* text;
    const char* key;
  };
  for (const Case& c : {
           Case{"Saint-Étienne , France", "saint-étienne , france"},
           Case{"  Paris,  France  ", "paris, france"},
           Case{"Paris,\tFrance\n", "paris, france"},
           // No-break space and ideographic space are white space too.
           Case{"Rio\u00a0de\u3000JANEIRO", "rio de janeiro"},
           // A capital sigma at the end of a word becomes the final sigma.
           Case{"ÉCOLE ΟΔΟΣ", "école \u03bf\u03b4\u03bf\u03c2"},
           Case{"", ""},
           Case{" \t ", ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(normalize_place_key(c.text), c.key);
  }
}

}  // namespace
}  // namespace sorvi::places
