#pragma once
// FakeGeocoder: a geocoding service on 127.0.0.1 for tests, over a plain socket so
// that it records each request exactly as it arrived: the raw request target (query
// bytes unchanged) and the whole head. Each answer comes from the test's answerer;
// an answer may hang (nothing is sent until the test releases it or the service
// stops). One thread per connection; all are joined
// when the service stops. Safe for concurrent use.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sorvi::testing {

struct GeocoderAnswer {
  int status = 200;
  std::string body;
  // Send nothing until release_hanging() or the end of the service.
  bool hang = false;
};

struct GeocoderRequest {
  std::string target;  // as on the request line: "/search?q=...&format=jsonv2&limit=1"
  std::string head;    // the request line and every header line, CRLFs included
};

class FakeGeocoder {
 public:
  using Answerer = std::function<GeocoderAnswer(const std::string& target)>;

  explicit FakeGeocoder(Answerer answerer = {}) : answerer_(std::move(answerer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  FakeGeocoder(const FakeGeocoder&) = delete;
  FakeGeocoder& operator=(const FakeGeocoder&) = delete;
  ~FakeGeocoder() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> connections;
    {
      std::lock_guard lock(mutex_);
      connections.swap(connections_);
    }
    for (std::thread& connection : connections) connection.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void answer_with(Answerer answerer) {
    std::lock_guard lock(mutex_);
    answerer_ = std::move(answerer);
  }

  std::vector<GeocoderRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const GeocoderRequest& request : requests()) out.push_back(request.target);
    return out;
  }

  // Lets every hanging answer go: its connection is closed without an answer.
  void release_hanging() {
    {
      std::lock_guard lock(mutex_);
      ++release_round_;
    }
    released_.notify_all();
  }

  // Waits until `count` requests have arrived (at most a minute).
  bool wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::minutes(1),
                             [&] { return requests_.size() >= count; });
  }

 private:
  void accept_loop() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;  // shut down
      std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, 30'000) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    GeocoderRequest request{
        first != std::string::npos && last > first ? line.substr(first + 1, last - first - 1) : "",
        head.substr(0, head.find("\r\n\r\n") + 2)};
    GeocoderAnswer answer{.status = 404, .body = "", .hang = false};
    Answerer answerer;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      answerer = answerer_;
    }
    arrived_.notify_all();
    if (answerer) answer = answerer(request.target);
    if (answer.hang) {
      std::unique_lock lock(mutex_);
      const int round = release_round_;
      released_.wait(lock, [&] { return stopping_ || release_round_ != round; });
    } else {
      const std::string response = "HTTP/1.1 " + std::to_string(answer.status) +
                                   " Answer\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(answer.body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + answer.body;
      std::string_view rest = response;
      while (!rest.empty()) {
        const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::condition_variable arrived_;
  Answerer answerer_;                        // guarded by mutex_
  std::vector<GeocoderRequest> requests_;    // guarded by mutex_
  std::vector<std::thread> connections_;     // guarded by mutex_
  int release_round_ = 0;                    // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
};

}  // namespace sorvi::testing
