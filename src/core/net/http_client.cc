#include "core/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

#include "base/context_messages.h"
#include "core/net/url_policy.h"

namespace sorvi::net {
namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

bool is_redirect(long status) { return status >= 300 && status < 400; }

// One GET and its redirects on one curl handle. Body bytes are collected in a buffer
// of kChunkBytes and handed on when it is full and when the body ends.
class Exchange {
 public:
  Exchange(const HttpRequest& request, BodyReceiver& receiver, bool fail_on_error_status)
      : request_(request), receiver_(receiver), fail_on_error_status_(fail_on_error_status) {
    buffer_.reserve(kChunkBytes);
  }

  std::expected<void, StreamFailure> run() {
    init_curl_once();
    if (Status allowed = check_url_allowed(request_.url, request_.allow_loopback_http); !allowed)
      return request_failure(std::move(allowed.error()));
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return request_failure(AppError("curl_easy_init failed"));
    curl_ = curl.get();
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& [name, value] : request_.headers) {
      const std::string line = name + ": " + value;
      curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
      if (!grown) return request_failure(AppError("out of memory for request headers"));
      (void)headers.release();
      headers.reset(grown);
    }
    configure(headers.get());

    std::string url = request_.url;
    for (int redirects = 0;; ++redirects) {
      curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
      start_hop();
      const CURLcode code = curl_easy_perform(curl_);
      // A panic in a callback went no further than the callback; it goes on from here.
      if (escaped_) std::rethrow_exception(escaped_);
      if (receiver_error_) return failure(FailedStage::receiver, std::move(*receiver_error_));
      if (status_error_) return request_failure(std::move(*status_error_));
      long status = 0;
      curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
      if (code != CURLE_OK) {
        // Once a success status has arrived, whatever goes wrong is the body's.
        const bool in_body = began_ || (status > 0 && status < 400 && !is_redirect(status));
        AppError error = stalled_ ? AppError::format("nothing arrived for {} ms",
                                                     request_.read_timeout.count())
                                  : AppError(error_text_[0] != '\0' ? error_text_
                                                                     : curl_easy_strerror(code));
        return failure(in_body ? FailedStage::body : FailedStage::request, std::move(error));
      }
      if (std::optional<std::string> next = redirect_target(status)) {
        if (redirects >= request_.max_redirects)
          return request_failure(AppError::format("too many redirects (more than {})",
                                                  request_.max_redirects));
        if (Status allowed = check_url_allowed(*next, request_.allow_loopback_http); !allowed)
          return request_failure(std::move(allowed.error()).with_context("redirect"));
        url = std::move(*next);
        continue;
      }
      return finish(status);
    }
  }

 private:
  void configure(curl_slist* headers) {
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_text_);
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR,
                     request_.allow_loopback_http ? "http,https" : "https");
    curl_easy_setopt(curl_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, request_.user_agent.c_str());
    if (headers) curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    if (request_.accept_compressed)
      curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request_.connect_timeout.count()));
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.total_timeout.count()));
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Exchange::on_header);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Exchange::on_progress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, static_cast<long>(kChunkBytes));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Exchange::on_data);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  }

  void start_hop() {
    last_activity_ = Clock::now();
    stalled_ = false;
    error_text_[0] = '\0';
    hop_started_ = false;
    discarding_ = false;
  }

  // The absolute address a redirect response points to, if it is one.
  std::optional<std::string> redirect_target(long status) const {
    if (!is_redirect(status)) return std::nullopt;
    char* location = nullptr;
    curl_easy_getinfo(curl_, CURLINFO_REDIRECT_URL, &location);
    if (!location) return std::nullopt;
    return std::string(location);
  }

  std::optional<std::uint64_t> announced_length() const {
    curl_off_t length = -1;
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0) return std::nullopt;
    return static_cast<std::uint64_t>(length);
  }

  // The first bytes of a hop's body: decides whether they are the answer.
  bool open_body() {
    hop_started_ = true;
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (redirect_target(status)) {
      discarding_ = true;
      return true;
    }
    return begin(status);
  }

  bool begin(long status) {
    if (fail_on_error_status_ && status >= 400) {
      status_error_ = AppError::format("HTTP status {}", status);
      return false;
    }
    began_ = true;
    content_length_ = announced_length();
    if (Status begun = receiver_.begin(status, content_length_); !begun) {
      receiver_error_ = std::move(begun.error());
      return false;
    }
    return true;
  }

  bool hand_on_buffer() {
    if (buffer_.empty()) return true;
    received_ += buffer_.size();
    Status taken = receiver_.chunk(buffer_);
    buffer_.clear();
    if (!taken) {
      receiver_error_ = std::move(taken.error());
      return false;
    }
    return true;
  }

  // Runs a callback's body where libcurl called it. No exception may unwind through
  // libcurl's C frames: one that escapes the body (a panic, in the receiver, say) is
  // kept, the transfer is ended with `abort_value`, and run() throws it again once
  // curl_easy_perform has returned.
  template <class Value, class Body>
  Value within_callback(Value abort_value, Body body) noexcept {
    if (escaped_) return abort_value;
    try {
      return body();
    } catch (...) {
      escaped_ = std::current_exception();
      return abort_value;
    }
  }

  // curl calls this at least about once a second, also while nothing arrives: the
  // read timeout is kept here, to the second, rather than with curl's speed average,
  // which notices a stall only several seconds late.
  static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<Exchange*>(user);
    return self->within_callback(1, [self] {
      if (Clock::now() - self->last_activity_ <= self->request_.read_timeout) return 0;
      self->stalled_ = true;
      return 1;  // ends the transfer
    });
  }

  static std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Exchange*>(user)->last_activity_ = Clock::now();
    return size * count;
  }

  static std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Exchange*>(user);
    // Returning anything but `bytes` ends the transfer.
    return self->within_callback(std::size_t{0}, [&]() -> std::size_t {
      const std::size_t bytes = size * count;
      self->last_activity_ = Clock::now();
      if (!self->hop_started_ && !self->open_body()) return 0;
      if (self->discarding_) return bytes;
      std::span<const char> rest(data, bytes);
      while (!rest.empty()) {
        const std::size_t room = kChunkBytes - self->buffer_.size();
        const std::size_t taken = std::min(room, rest.size());
        self->buffer_.insert(self->buffer_.end(), rest.begin(), rest.begin() + taken);
        rest = rest.subspan(taken);
        if (self->buffer_.size() == kChunkBytes && !self->hand_on_buffer()) return 0;
      }
      return bytes;
    });
  }

  std::expected<void, StreamFailure> finish(long status) {
    // An empty body never reached on_data.
    if (!began_) {
      if (!begin(status)) {
        if (receiver_error_) return failure(FailedStage::receiver, std::move(*receiver_error_));
        return request_failure(std::move(*status_error_));
      }
    }
    if (!hand_on_buffer()) return failure(FailedStage::receiver, std::move(*receiver_error_));
    // Decoded bodies differ in size from what was announced; curl itself checks the
    // encoded length on the wire.
    if (content_length_ && !request_.accept_compressed && received_ != *content_length_) {
      return failure(FailedStage::body,
                           AppError::format("the body ended after {} of its {} bytes", received_,
                                            *content_length_));
    }
    return {};
  }

  static std::unexpected<StreamFailure> failure(FailedStage stage, AppError error) {
    return std::unexpected(StreamFailure{stage, std::move(error)});
  }
  static std::unexpected<StreamFailure> request_failure(AppError error) {
    return failure(FailedStage::request, std::move(error));
  }

  const HttpRequest& request_;
  BodyReceiver& receiver_;
  const bool fail_on_error_status_;

  CURL* curl_ = nullptr;
  char error_text_[CURL_ERROR_SIZE] = {0};
  std::vector<char> buffer_;
  Clock::time_point last_activity_;
  bool stalled_ = false;
  bool hop_started_ = false;
  bool discarding_ = false;
  bool began_ = false;
  std::uint64_t received_ = 0;
  std::optional<std::uint64_t> content_length_;
  std::optional<AppError> receiver_error_;
  std::optional<AppError> status_error_;
  std::exception_ptr escaped_;  // what a callback threw, for run() to throw again
};

// Keeps the whole body, telling the progress callback as it grows.
class MemoryReceiver : public BodyReceiver {
 public:
  explicit MemoryReceiver(const DownloadProgress& progress) : progress_(progress) {}

  Status begin(long status, std::optional<std::uint64_t> content_length) override {
    response.status = status;
    total_ = content_length;
    return {};
  }
  Status chunk(std::span<const char> bytes) override {
    response.body.append(bytes.data(), bytes.size());
    if (progress_) progress_(response.body.size(), total_);
    return {};
  }

  HttpResponse response;

 private:
  const DownloadProgress& progress_;
  std::optional<std::uint64_t> total_;
};

}  // namespace

std::expected<void, StreamFailure> http_get_streamed(const HttpRequest& request,
                                                     BodyReceiver& receiver) {
  return Exchange(request, receiver, /*fail_on_error_status=*/true).run();
}

Result<HttpResponse> http_get(const HttpRequest& request, const DownloadProgress& progress) {
  MemoryReceiver receiver(progress);
  std::expected<void, StreamFailure> done =
      Exchange(request, receiver, /*fail_on_error_status=*/false).run();
  if (!done)
    return fail(std::move(done.error().error).with_context(context_http_get(request.url)()));
  return std::move(receiver.response);
}

}  // namespace sorvi::net
