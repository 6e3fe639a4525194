/*
 * Performs one blocking GET on a libcurl handle that lives for the call. While curl_easy_perform()
 * runs, on_data() gathers the body and on_progress() reports to the caller's callback, both on the
 * calling thread and through the same Transfer. A curl failure becomes an error naming the URL;
 * otherwise status and body are returned.
 */
#include "platform/http_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/context_messages.h"
#include "config/app_config.h"

namespace sorvi::platform {

namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct Transfer {
  std::string body;
  const HttpFetchOptions* options;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->body.append(data, size * count);
  // Any other count would make curl abort the transfer with a write error.
  return size * count;
}

int on_progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // Curl also calls this before any data arrives, and gives a total of 0 while the size is
  // unknown: 500 bytes of an unknown total are reported as 500 and none.
  if (transfer->options->progress && received > 0) {
    std::optional<std::uint64_t> known;
    if (total > 0) known = static_cast<std::uint64_t>(total);
    transfer->options->progress(static_cast<std::uint64_t>(received), known);
  }
  // A nonzero result would abort the transfer.
  return 0;
}

}  // namespace

Result<HttpAnswer> http_get(const std::string& url, const HttpFetchOptions& options) {
  static std::once_flag global_init;
  // Several threads may make their first request together; the others wait here until the
  // initialisation is done.
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail(AppError("curl_easy_init failed").with_context(context_http_get(url)()));
  Transfer transfer{{}, &options};
  const std::string agent = "Sorvi/" + std::string(config::kVersionText);
  char error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Curl keeps this pointer instead of copying, so the buffer must outlive the transfer.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for timeouts, which would affect the whole multi-threaded
  // process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  // Zero here selects curl's own default, not an unlimited wait as it does for the total timeout.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(options.total_timeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // Progress calls are off by default; without this on_progress() would not run.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    // Curl does not fill the buffer for every failure; the generic text for the code then stands
    // in.
    const std::string message = error[0] != '\0' ? error : curl_easy_strerror(code);
    return fail(AppError(message).with_context(context_http_get(url)()));
  }
  HttpAnswer answer;
  // After redirects this is the status of the last response.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(transfer.body);
  return answer;
}

}  // namespace sorvi::platform
