#pragma once
// A blocking HTTP GET client over libcurl, for the model downloads, the update check
// and place look-ups.
//
// Addresses must pass check_url_allowed (url_policy.h), and so must every address a
// redirect leads to: redirects are followed here, one hop at a time, at most
// `max_redirects` of them. A body that ends before the Content-Length its response
// announced is a failure, never a shorter success. TLS peers are verified against the
// system's certificates, TLS 1.2 or newer.
//
// Bodies reach their receiver in pieces of at most kChunkBytes, collected in one
// reusable buffer, so memory use does not grow with the size of a download.
//
// Safe to call from any thread; each call has its own connection.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/app_error.h"

namespace sorvi::net {

inline constexpr std::size_t kChunkBytes = 256 * 1024;

struct HttpRequest {
  std::string url;
  std::string user_agent = "Sorvi";
  // Extra request headers, name and value.
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(15)};
  // A response that sends nothing for this long fails, whether it is still to begin
  // or stalls half-way (noticed within about a second).
  std::chrono::milliseconds read_timeout{std::chrono::seconds(120)};
  // The whole exchange, redirects included; zero: no limit.
  std::chrono::milliseconds total_timeout{0};
  int max_redirects = 5;
  // Ask for a gzip or deflate body and hand on the decoded bytes.
  bool accept_compressed = false;
  // Plain HTTP to this machine's loopback addresses (tests' local servers).
  bool allow_loopback_http = false;
};

// Told of a successful response's body as it arrives.
class BodyReceiver {
 public:
  virtual ~BodyReceiver() = default;
  // The response is a success (status below 400); `content_length` is the size its
  // server announced, when it did. A failure ends the transfer.
  virtual Status begin(long status, std::optional<std::uint64_t> content_length) = 0;
  // The next piece of the body, at most kChunkBytes. A failure ends the transfer.
  virtual Status chunk(std::span<const char> bytes) = 0;
};

// Where a streamed GET failed.
enum class FailedStage {
  request,   // the address, the connection, a timeout before the body, a status of 400
             // or above, a redirect
  body,      // the body broke off, stalled, or ended short of its Content-Length
  receiver,  // the receiver's own failure
};

struct StreamFailure {
  FailedStage stage;
  AppError error;  // the cause alone: callers name the step
};

// Streams the body of a successful response into `receiver`.
std::expected<void, StreamFailure> http_get_streamed(const HttpRequest& request,
                                                     BodyReceiver& receiver);

struct HttpResponse {
  long status = 0;
  std::string body;
};

using DownloadProgress =
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// Fetches a whole body into memory; any status is an answer. `progress`, when set, is
// told after every piece. Fails with "GET {url}" over the cause.
Result<HttpResponse> http_get(const HttpRequest& request, const DownloadProgress& progress = {});

}  // namespace sorvi::net
