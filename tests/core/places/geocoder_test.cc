#include "core/places/geocoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core/places/fake_pacer_clock.h"
#include "testing/fake_geocoder.h"

namespace sorvi::places {
namespace {

using sorvi::testing::FakeGeocoder;
using sorvi::testing::GeocoderAnswer;
using testing::FakePacerClock;
using namespace std::chrono_literals;

// The error's whole chain, or "ok".
template <class T>
std::string outcome_text(const Result<T>& outcome) {
  return outcome ? "ok" : outcome.error().full_text();
}

// Member order matters here: the constructor reads service_ through options() and time_ through
// clock(), so both must be declared before pacer_ and geocoder_. Moving one of them below would
// use it before it is constructed.
class GeocoderTest : public ::testing::Test {
 protected:
  GeocoderTest() : pacer_(kGeocoderGap, time_.clock()), geocoder_(options(), pacer_) {}

  // The limits are small so that the failure table can reach them: a body of 5000 bytes passes the
  // 4096 allowed, and a hanging answer ends after 300 ms of silence instead of holding up the run.
  GeocoderOptions options() const {
    GeocoderOptions o;
    o.base_url = service_.base();
    o.allow_loopback_http = true;
    o.read_timeout = 300ms;
    o.max_answer_bytes = 4096;
    return o;
  }

  // The service answers every request with `answer`.
  void answer(GeocoderAnswer answer) {
    // The handler takes its own copy of the answer, because it is called for later requests, after
    // this function's parameter is gone. It ignores the request, so one answer serves a search and
    // a reverse alike until the next call replaces it.
    service_.answer_with([answer](const std::string&) { return answer; });
  }

  FakeGeocoder service_;
  FakePacerClock time_;
  RequestPacer pacer_;
  Geocoder geocoder_;
};

TEST_F(GeocoderTest, SearchSendsTheTrimmedLabelPercentEncodedWithTheUserAgent) {
  // Search answers carry lat and lon as JSON strings; the failure table shows that a bare number
  // is refused.
  answer({.body = R"([{"place_id":1,"lat":"45.4401467","lon":"4.3873058","name":"x"}])"});
  Result<std::optional<Coordinates>> found =
      geocoder_.nominatim_search("  Saint-Étienne ,  France \t");
  ASSERT_TRUE(found) << found.error().full_text();
  ASSERT_TRUE(found->has_value());
  // Exact comparison is intended: the parsed text must give the same double as the literal, with
  // no digits lost on the way.
  EXPECT_EQ((*found)->lat, 45.4401467);
  EXPECT_EQ((*found)->lon, 4.3873058);

  ASSERT_EQ(service_.requests().size(), 1u);
  const sorvi::testing::GeocoderRequest request = service_.requests()[0];
  // Only the ends of the label are trimmed. The two spaces after the comma survive as %20%20, and
  // É is sent as its two UTF-8 bytes, %C3%89.
  EXPECT_EQ(request.target,
            "/search?q=Saint-%C3%89tienne%20%2C%20%20France&format=jsonv2&limit=1");
  EXPECT_TRUE(request.head.starts_with("GET /search?"));
  EXPECT_NE(request.head.find("\r\nUser-Agent: SorviDesktop/0.1 (local library enrich; "
                              "respect usage policy)\r\n"),
            std::string::npos)
      << request.head;
}

TEST_F(GeocoderTest, ABlankLabelAsksNothingAndTakesNoTurn) {
  // A blank label is a success without coordinates, not an error, so callers need not check for it
  // first.
  for (const char* label : {"", "   ", "\t\n"}) {
    Result<std::optional<Coordinates>> found = geocoder_.nominatim_search(label);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->has_value());
  }
  EXPECT_TRUE(service_.requests().empty());
  // The next real request is the pacer's first, so it goes at once.
  answer({.body = "[]"});
  ASSERT_TRUE(geocoder_.nominatim_search("Oslo"));
  EXPECT_TRUE(time_.waits().empty());
}

TEST_F(GeocoderTest, RequestsOfEveryKindArePacedOneGapApart) {
  answer({.body = "[]"});
  ASSERT_TRUE(geocoder_.nominatim_search("Oslo"));
  // The fake clock stands still during a request, so the first one both starts and ends at 0 s;
  // this step makes it 0.2 s before the second asks.
  time_.advance(200ms);
  // An error status still uses up a turn: the third request has to wait a full gap after this one.
  answer({.status = 503, .body = "busy"});
  EXPECT_FALSE(geocoder_.nominatim_reverse(1, 2));
  answer({.body = "{}"});
  ASSERT_TRUE(geocoder_.nominatim_reverse(1, 2));
  // The second waited 1.1 s after the first (0.2 s had passed); the third 1.1 s after
  // the failed second.
  EXPECT_EQ(time_.waits(), (std::vector<std::chrono::nanoseconds>{1100ms, 2200ms}));
  EXPECT_EQ(service_.requests().size(), 3u);
}

TEST_F(GeocoderTest, ReverseWritesCoordinatesInTheirShortestPlainForm) {
  answer({.body = "{}"});
  // The values are picked for their formatting: 0.0000001 must not turn into exponent form, and
  // 151 must not gain a decimal point.
  for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{
           {48.856614, 2.3522219}, {0.0000001, -122.5}, {-33.8688197, 151}}) {
    ASSERT_TRUE(geocoder_.nominatim_reverse(lat, lon));
  }
  EXPECT_EQ(service_.targets(),
            (std::vector<std::string>{
                "/reverse?format=jsonv2&lat=48.856614&lon=2.3522219&accept-language=en",
                "/reverse?format=jsonv2&lat=0.0000001&lon=-122.5&accept-language=en",
                "/reverse?format=jsonv2&lat=-33.8688197&lon=151&accept-language=en"}));
  const std::string head = service_.requests()[0].head;
  EXPECT_NE(head.find("\r\nUser-Agent: SorviDesktop/0.1 (local library enrich; respect usage "
                      "policy)\r\n"),
            std::string::npos);
}

// Being present is what counts, not being useful. A city of "" or " " ends the search and leaves
// the city unset even though a town follows, while a null city counts as absent and lets the
// village through. Text that is not blank is passed on untrimmed.
TEST_F(GeocoderTest, ReverseReadsTheCountryAndTheFirstSettlementPresent) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<std::string> country, city;
  };
  const Case cases[] = {
      {"no address", R"({"place_id":5,"display_name":"sea"})", std::nullopt, std::nullopt},
      {"null address", R"({"address":null})", std::nullopt, std::nullopt},
      {"city", R"({"address":{"city":"Paris","country":"France","postcode":"75001"}})", "France",
       "Paris"},
      {"town without city", R"({"address":{"town":"Lyon","country":"France"}})", "France", "Lyon"},
      {"blank city hides the town", R"({"address":{"city":" ","town":"Lyon"}})", std::nullopt,
       std::nullopt},
      {"empty city hides the town", R"({"address":{"city":"","town":"Lyon"}})", std::nullopt,
       std::nullopt},
      {"null city does not", R"({"address":{"city":null,"village":"Gif"}})", std::nullopt, "Gif"},
      {"county last", R"({"address":{"county":"Kent","country":"UK"}})", "UK", "Kent"},
      {"blank country", R"({"address":{"country":"   ","municipality":"Espoo"}})", std::nullopt,
       "Espoo"},
      {"country kept as written", R"({"address":{"country":" France ","city":" Paris "}})",
       " France ", " Paris "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer({.body = c.body});
    Result<PlaceNames> names = geocoder_.nominatim_reverse(48.5, 2);
    ASSERT_TRUE(names) << names.error().full_text();
    EXPECT_EQ(names->country, c.country);
    EXPECT_EQ(names->city, c.city);
  }
}

TEST_F(GeocoderTest, SearchAnswersWithoutAHitGiveNone) {
  answer({.body = "[]"});
  Result<std::optional<Coordinates>> found = geocoder_.nominatim_search("Atlantis");
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->has_value());
}

TEST_F(GeocoderTest, FailuresNameTheirStepOverTheCause) {
  struct Case {
    const char* name;
    GeocoderAnswer answer;
    std::string search;   // the whole chain of nominatim_search("Paris")
    std::string reverse;  // the outermost message of nominatim_reverse(48.5, 2); "" for
                          // answers only a search can get wrong
  };
  // The status is judged before the body: the 500 row carries a valid empty list and still fails.
  // The hit list is read as a whole, so a second hit without lon spoils the answer even though the
  // first is complete.
  const Case cases[] = {
      {"server error", {.status = 500, .body = "[]"}, "Nominatim search \"Paris\": HTTP status 500",
       "Nominatim GET 48.5,2"},
      {"refused", {.status = 429, .body = ""}, "Nominatim search \"Paris\": HTTP status 429",
       "Nominatim GET 48.5,2"},
      {"invalid JSON", {.body = "<html>"}, "Nominatim search JSON: ", "Nominatim JSON"},
      {"empty body", {.body = ""}, "Nominatim search JSON: ", "Nominatim JSON"},
      {"lat not a number", {.body = R"([{"lat":"north","lon":"2.3"}])"},
       "search lat: invalid float literal", ""},
      {"lon not a number", {.body = R"([{"lat":"48.8","lon":""}])"},
       "search lon: invalid float literal", ""},
      {"lat a number, not a text", {.body = R"([{"lat":48.8,"lon":"2.3"}])"},
       "Nominatim search JSON: invalid type: floating point `48.8`, expected a string",
       ""},
      {"a later hit without lon", {.body = R"([{"lat":"1","lon":"2"},{"lat":"3"}])"},
       "Nominatim search JSON: missing field `lon`", ""},
      {"invalid UTF-8", {.body = "[\"\xff\"]"},
       "read Nominatim search body: stream did not contain valid UTF-8", "read Nominatim body"},
      {"too large", {.body = std::string(5000, ' ')},
       "read Nominatim search body: the answer is larger than 4096 bytes", "read Nominatim body"},
      {"hanging", {.hang = true}, "Nominatim search \"Paris\": nothing arrived for 300 ms",
       "Nominatim GET 48.5,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.answer);
    const std::string search = outcome_text(geocoder_.nominatim_search("Paris"));
    // Only the beginning is compared, since the invalid JSON rows end in parser wording that the
    // table leaves open.
    EXPECT_TRUE(search.starts_with(c.search)) << search;
    if (c.reverse.empty()) continue;
    Result<PlaceNames> reverse = geocoder_.nominatim_reverse(48.5, 2);
    ASSERT_FALSE(reverse);
    // For a reverse only the outermost message is compared, so the 500, the 429 and the hanging
    // answer all read "Nominatim GET 48.5,2".
    EXPECT_EQ(reverse.error().plain_text(), c.reverse);
  }
  // A country that is not a text makes the reverse answer unreadable.
  answer({.body = R"({"address":{"country":7}})"});
  // A missing or null address merely gives no names, but a value of the wrong type is an error.
  EXPECT_EQ(outcome_text(geocoder_.nominatim_reverse(1, 1)),
            "Nominatim JSON: invalid type: integer `7`, expected a string");
}

TEST(GeocoderOptions, TheServiceIsFixedUnlessTheEnvironmentNamesALocalOne) {
  ::unsetenv("SORVI_GEOCODER_URL");
  // The variable is cleared first, so a value inherited from the shell that runs the tests cannot
  // change this result.
  GeocoderOptions fixed = geocoder_options_from_environment();
  EXPECT_EQ(fixed.base_url, "https://nominatim.openstreetmap.org");
  EXPECT_FALSE(fixed.allow_loopback_http);

  ::setenv("SORVI_GEOCODER_URL", "http://127.0.0.1:5000/", 1);
  GeocoderOptions local = geocoder_options_from_environment();
  ::unsetenv("SORVI_GEOCODER_URL");
  // The trailing slash is dropped, because request targets begin with their own: keeping it would
  // give "//search".
  EXPECT_EQ(local.base_url, "http://127.0.0.1:5000");
  EXPECT_TRUE(local.allow_loopback_http);

  // Plain HTTP still never leaves the machine.
  local.base_url = "http://example.org";
  RequestPacer pacer(0ms);
  // The loopback permission is still on in these options, so it is the host that decides: the
  // permission covers plain HTTP to the local machine and nothing beyond it.
  Result<std::optional<Coordinates>> refused = Geocoder(local, pacer).nominatim_search("Paris");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().plain_text(), "Nominatim search \"Paris\"");
}

}  // namespace
}  // namespace sorvi::places
