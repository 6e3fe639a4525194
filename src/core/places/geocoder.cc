/*
 * Turns a place label into coordinates, or coordinates into a country and city, by asking a
 * Nominatim service. Both look-ups build a URL on the configured base and hand it to one shared
 * fetch, which waits for the pacer's turn, collects the answer under a size limit and checks that
 * it is UTF-8. They then read the JSON into records and pick out the values. Each failure gains
 * the name of the step it came from, while an unknown place is an empty success.
 */
#include "core/places/geocoder.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "base/context_messages.h"
#include "base/encoding.h"
#include "base/json_codec.h"
#include "base/number_text.h"
#include "base/text.h"
#include "core/net/http_client.h"
#include "core/places/nominatim_records.h"

namespace sorvi::places {
namespace {

// Keeps a whole answer, refusing one larger than the limit.
class AnswerReceiver final : public net::BodyReceiver {
 public:
  explicit AnswerReceiver(std::size_t limit) : limit_(limit) {}

  Status begin(long, std::optional<std::uint64_t> length) override {
    // A declared length is optional, so this check only saves reading a body already known to be
    // too large. A length equal to the limit passes.
    if (length && *length > limit_) return too_large();
    return {};
  }
  Status chunk(std::span<const char> bytes) override {
    // Counted before appending, so the body never grows past the limit, whatever length was
    // declared: with a limit of 100 and 90 bytes held, a chunk of 10 fits and one of 11 fails.
    if (body.size() + bytes.size() > limit_) return too_large();
    body.append(bytes.data(), bytes.size());
    return {};
  }

  std::string body;

 private:
  std::unexpected<AppError> too_large() const {
    return fail("the answer is larger than {} bytes", limit_);
  }
  const std::size_t limit_;
};

// A hit's coordinate text as a number; `what` names it in the failure.
Result<double> coordinate_of(const std::string& text, std::string_view what) {
  if (std::optional<double> value = parse_decimal(text)) return *value;
  return fail(error_with_context(std::string(what), AppError("invalid float literal")));
}

// The field when it is present and not blank, as the service wrote it.
std::optional<std::string> unless_blank(const std::optional<std::string>& text) {
  if (!text || is_blank(*text)) return std::nullopt;
  return text;
}

}  // namespace

GeocoderOptions geocoder_options_from_environment() {
  GeocoderOptions options;
  const char* base = std::getenv("SORVI_GEOCODER_URL");
  // An empty variable counts as unset, which keeps the compiled-in service and leaves plain HTTP
  // off.
  if (base == nullptr || *base == '\0') return options;
  options.base_url = base;
  while (options.base_url.ends_with('/')) options.base_url.pop_back();
  options.allow_loopback_http = true;
  return options;
}

Geocoder::Geocoder(GeocoderOptions options, RequestPacer& pacer)
    : options_(std::move(options)), pacer_(pacer) {}

Result<std::string> Geocoder::fetch(const std::string& url, const Messages& messages) const {
  net::HttpRequest request;
  request.url = url;
  request.user_agent = std::string(kGeocoderUserAgent);
  request.connect_timeout = options_.connect_timeout;
  request.read_timeout = options_.read_timeout;
  request.total_timeout = options_.total_timeout;
  request.allow_loopback_http = options_.allow_loopback_http;
  AnswerReceiver receiver(options_.max_answer_bytes);
  // Starts out as success, so it means something only once the pacer has run the lambda. The pacer
  // does that before returning, which also keeps the captured references valid.
  std::expected<void, net::StreamFailure> done;
  pacer_.run([&] { done = net::http_get_streamed(request, receiver); });
  if (!done) {
    net::StreamFailure& failure = done.error();
    // Failures at the request stage get the message naming the look-up; those at other stages get
    // the one about reading the body.
    if (failure.stage == net::FailedStage::request)
      return fail(error_with_context(messages.request, std::move(failure.error)));
    return fail(error_with_context(std::string(messages.body), std::move(failure.error)));
  }
  // Checked on the whole body, because a chunk may end in the middle of a multi-byte character.
  if (!is_valid_utf8(receiver.body))
    return fail(error_with_context(std::string(messages.body),
                                   AppError("stream did not contain valid UTF-8")));
  return std::move(receiver.body);
}

Result<std::optional<Coordinates>> Geocoder::nominatim_search(std::string_view label) const {
  const std::string_view trimmed = trim(label);
  if (trimmed.empty()) return std::nullopt;
  const std::string url =
      options_.base_url + "/search?q=" + percent_encode(trimmed) + "&format=jsonv2&limit=1";
  Result<std::string> body =
      fetch(url, {.request = context_nominatim_search(trimmed)(),
                  .body = "read Nominatim search body"});
  if (!body) return fail(std::move(body.error()));
  Result<std::vector<NominatimSearchHit>> hits =
      add_context(read_json_text<std::vector<NominatimSearchHit>>(*body),
                  [] { return std::string("Nominatim search JSON"); });
  if (!hits) return fail(std::move(hits.error()));
  // An empty array is a valid answer meaning no match, so it is not reported as a failure.
  if (hits->empty()) return std::nullopt;
  Result<double> lat = coordinate_of(hits->front().lat, "search lat");
  if (!lat) return fail(std::move(lat.error()));
  Result<double> lon = coordinate_of(hits->front().lon, "search lon");
  if (!lon) return fail(std::move(lon.error()));
  return Coordinates{*lat, *lon};
}

Result<PlaceNames> Geocoder::nominatim_reverse(double lat, double lon) const {
  const std::string url = options_.base_url + "/reverse?format=jsonv2&lat=" +
                          plain_number_text(lat) + "&lon=" + plain_number_text(lon) +
                          "&accept-language=en";
  Result<std::string> body =
      fetch(url, {.request = context_nominatim_reverse(lat, lon)(), .body = "read Nominatim body"});
  if (!body) return fail(std::move(body.error()));
  Result<NominatimResponse> answer = add_context(read_json_text<NominatimResponse>(*body),
                                                 [] { return std::string("Nominatim JSON"); });
  if (!answer) return fail(std::move(answer.error()));
  if (!answer->address) return PlaceNames{};
  const NominatimAddr& address = *answer->address;
  PlaceNames names{.country = unless_blank(address.country), .city = std::nullopt};
  // The first settlement field present decides, even when it is blank.
  for (const std::optional<std::string>* settlement :
       {&address.city, &address.town, &address.village, &address.municipality, &address.county}) {
    // An absent field passes the choice on, but a blank one ends it: with no city, a blank town
    // and a village "Giverny", the result has no city.
    if (!*settlement) continue;
    names.city = unless_blank(*settlement);
    break;
  }
  return names;
}

}  // namespace sorvi::places
