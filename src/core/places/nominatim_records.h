#pragma once
// The answers of the geocoding service that the client reads. Other keys of an answer
// are skipped; a value of the wrong JSON type makes the whole answer unreadable.
//
//   forward search  GET {base}/search?q={label}&format=jsonv2&limit=1
//                   a JSON array of hits: [{"lat": "48.85", "lon": "2.35", ...}]
//   reverse look-up GET {base}/reverse?format=jsonv2&lat={lat}&lon={lon}&accept-language=en
//                   {"address": {"country": "France", "city": "Paris", ...}, ...}

#include <optional>
#include <string>

#include "base/json_codec.h"

namespace sorvi::places {

// One hit of a forward search; the service writes the coordinates as texts.
struct NominatimSearchHit {
  std::string lat;
  std::string lon;
};

// The address parts of a reverse answer that name a country and a settlement.
struct NominatimAddr {
  std::optional<std::string> country;
  std::optional<std::string> city;
  std::optional<std::string> town;
  std::optional<std::string> village;
  std::optional<std::string> municipality;
  std::optional<std::string> county;
};

// A reverse answer; no address when the key is missing or null.
struct NominatimResponse {
  std::optional<NominatimAddr> address;
};

}  // namespace sorvi::places

namespace sorvi {

template <>
struct JsonRecord<places::NominatimSearchHit> {
  static constexpr std::string_view kName = "NominatimSearchHit";
  static constexpr auto kFields = std::make_tuple(field("lat", &places::NominatimSearchHit::lat),
                                                  field("lon", &places::NominatimSearchHit::lon));
};

template <>
struct JsonRecord<places::NominatimAddr> {
  static constexpr std::string_view kName = "NominatimAddr";
  static constexpr auto kFields =
      std::make_tuple(field("country", &places::NominatimAddr::country).defaulted(),
                      field("city", &places::NominatimAddr::city).defaulted(),
                      field("town", &places::NominatimAddr::town).defaulted(),
                      field("village", &places::NominatimAddr::village).defaulted(),
                      field("municipality", &places::NominatimAddr::municipality).defaulted(),
                      field("county", &places::NominatimAddr::county).defaulted());
};

template <>
struct JsonRecord<places::NominatimResponse> {
  static constexpr std::string_view kName = "NominatimResponse";
  static constexpr auto kFields =
      std::make_tuple(field("address", &places::NominatimResponse::address).defaulted());
};

}  // namespace sorvi
