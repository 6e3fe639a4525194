#pragma once
// The geocoding client: forward search (a place label to coordinates) and reverse
// look-up (coordinates to a country and a city) at a Nominatim service, reading the
// answers of nominatim_records.h. The client caches nothing; its callers consult the
// catalogue's place caches first (place_keys.h gives their keys).
//
// Every request goes through a RequestPacer (request_pacer.h), the process-wide one
// unless a test passes its own, and blocks the calling thread for its turn and for the
// request, which the time limits of GeocoderOptions bound.
//
// Const methods; safe from any thread.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "core/places/request_pacer.h"

namespace sorvi::places {

// The public service the program asks; fixed when the program is built.
inline constexpr std::string_view kGeocoderBaseUrl = "https://nominatim.openstreetmap.org";
inline constexpr std::string_view kGeocoderUserAgent =
    "SorviDesktop/0.1 (local library enrich; respect usage policy)";

struct GeocoderOptions {
  // Scheme and host (and port), no path and no trailing slash.
  std::string base_url{kGeocoderBaseUrl};
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
  // An answer that sends nothing for this long fails.
  std::chrono::milliseconds read_timeout{std::chrono::seconds(15)};
  // The whole request, redirects included.
  std::chrono::milliseconds total_timeout{std::chrono::seconds(30)};
  // A larger answer is refused: the service's answers are a few kilobytes.
  std::size_t max_answer_bytes = 1024 * 1024;
  // Plain HTTP to this machine's loopback addresses (a test's local service).
  bool allow_loopback_http = false;
};

// The compiled-in options, unless the environment names another service in
// SORVI_GEOCODER_URL, as tests do to reach a local one (plain HTTP is then allowed to
// loopback addresses only).
GeocoderOptions geocoder_options_from_environment();

struct Coordinates {
  double lat = 0;
  double lon = 0;
};

// A reverse look-up's names; either may be none.
struct PlaceNames {
  std::optional<std::string> country;
  std::optional<std::string> city;
};

class Geocoder {
 public:
  // `pacer` must outlive the client.
  explicit Geocoder(GeocoderOptions options, RequestPacer& pacer = geocoder_pacer());

  // The first hit's coordinates for the trimmed label; none when the service knows no
  // such place, or at once, without a request, when the label is blank. Failures:
  // "Nominatim search {quoted label}" over the request's error (an error status
  // included), "read Nominatim search body", "Nominatim search JSON", "search lat",
  // "search lon", each over its cause.
  Result<std::optional<Coordinates>> nominatim_search(std::string_view label) const;

  // The country (when not blank, as the service wrote it) and the city (the first of
  // city, town, village, municipality and county that is present; none when that one
  // is blank) at the coordinates; two nones for an answer without an address.
  // Failures: "Nominatim GET {lat},{lon}" over the request's error, "read Nominatim
  // body", "Nominatim JSON".
  Result<PlaceNames> nominatim_reverse(double lat, double lon) const;

  const GeocoderOptions& options() const { return options_; }

 private:
  // Where a request failed, told apart by the callers' messages.
  struct Messages {
    std::string request;
    std::string_view body;
  };
  Result<std::string> fetch(const std::string& url, const Messages& messages) const;

  const GeocoderOptions options_;
  RequestPacer& pacer_;
};

}  // namespace sorvi::places
