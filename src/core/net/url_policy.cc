/*
 * Parses an address with libcurl's URL API and judges it by scheme and host alone. No name is
 * looked up, so a host name other than localhost counts as remote even if it resolves to
 * 127.0.0.1.
 */
#include "core/net/url_policy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>
#include <string>

namespace sorvi::net {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Yields null when the address lacks the part, so callers must test before reading.
CurlText url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
  return CurlText(text);
}

bool is_loopback_host(std::string host) {
  // libcurl hands back an IPv6 host in brackets, as in [::1], which inet_pton would reject.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

}  // namespace

Status check_url_allowed(std::string_view url, bool allow_loopback_http) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return fail("out of memory parsing an address");
  const std::string text(url);
  // With no flags set, an address without a scheme fails here instead of having one guessed.
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return fail("not a valid address: {}", text);
  const CurlText scheme = url_part(parsed.get(), CURLUPART_SCHEME);
  const CurlText host = url_part(parsed.get(), CURLUPART_HOST);
  const std::string scheme_text = scheme ? scheme.get() : "";
  if (scheme_text == "https") return {};
  if (scheme_text == "http" && allow_loopback_http && host && is_loopback_host(host.get()))
    return {};
  return fail("refusing {}: only HTTPS addresses may be fetched", text);
}

}  // namespace sorvi::net
