#pragma once
// A small blocking HTTP(S) GET over libcurl for the self-updater: redirects followed
// (http and https only), connection and transfer limits, the whole body in memory.
//
// Safe to call from any thread; each call has its own handle.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/app_error.h"

namespace sorvi::platform {

struct HttpAnswer {
  long status = 0;
  std::string body;
};

struct HttpFetchOptions {
  std::chrono::seconds connect_timeout{15};
  // The whole transfer; zero: no limit (large downloads rely on the stall limit).
  std::chrono::seconds total_timeout{0};
  // A transfer slower than 1 byte/s for this long is abandoned.
  std::chrono::seconds stall_timeout{60};
  // Called as bytes arrive: received so far, and the total when the server said it.
  std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress;
};

// Fails with curl's message under the context "GET {url}"; any HTTP status is an answer.
Result<HttpAnswer> http_get(const std::string& url, const HttpFetchOptions& options);

}  // namespace sorvi::platform
