#include "platform/door_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/panic.h"
#include "base/text.h"

namespace sorvi::platform {
namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
// What a request's Range fields are called once they are past httplib (range_header()).
constexpr std::string_view kDeferredRange = "Sorvi-Deferred-Range";

// httplib answers a Range field it cannot read ("bytes=9-5", another unit) with 416 by
// itself, before the door's checks and handlers run: a file outside the asset scope, or
// a request without the session, would be answered 416 instead of 403. So the head's
// Range fields are renamed before httplib reads it, and only the handlers that serve
// files read them (byte_range.h). A field already bearing the new name is dropped, so
// that a client cannot pass one by it. `bytes` begins with a whole head.
void defer_range_fields(std::string& bytes) {
  const std::size_t head_end = bytes.find(kHeadEnd);
  if (head_end == std::string::npos) return;
  std::size_t at = bytes.find(kLineEnd) + kLineEnd.size();  // past the request line
  std::string rewritten = bytes.substr(0, at);
  // Each field line ends with a line end; the last one's is where the head ends.
  while (at < head_end + kLineEnd.size()) {
    const std::size_t line_end = bytes.find(kLineEnd, at);
    const std::string_view line(bytes.data() + at, line_end - at);
    const std::string_view name = line.substr(0, line.find(':'));
    if (ascii_iequals(name, "Range")) {
      rewritten.append(kDeferredRange).append(line.substr(name.size())).append(kLineEnd);
    } else if (!ascii_iequals(name, kDeferredRange)) {
      rewritten.append(line).append(kLineEnd);
    }
    at = line_end + kLineEnd.size();
  }
  rewritten.append(bytes, at);  // the blank line, and whatever followed the head
  bytes = std::move(rewritten);
}

// What the current request's handler decided about its connection. One per worker
// thread at a time: a request is answered on one thread from its head to its last byte.
struct AnswerState {
  int socket = -1;
  bool close_requested = false;
};
thread_local AnswerState* current_answer = nullptr;

class CurrentAnswer {
 public:
  explicit CurrentAnswer(AnswerState& state) { current_answer = &state; }
  ~CurrentAnswer() { current_answer = nullptr; }
  CurrentAnswer(const CurrentAnswer&) = delete;
  CurrentAnswer& operator=(const CurrentAnswer&) = delete;
};

bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd polled{fd, events, 0};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int ready = ::poll(&polled, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

void address_of(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? ::getpeername(fd, generic, &length) : ::getsockname(fd, generic, &length)) != 0) {
    return;
  }
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// One connection's request, as httplib reads and answers it: first the bytes the gate
// read (the head, perhaps more), then the socket, with a time limit on each wait.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, std::string pending, const DoorServerOptions& options)
      : fd_(fd), buffer_(std::move(pending)), options_(options) {}

  bool is_readable() const override {
    return offset_ < buffer_.size() || wait_for(fd_, POLLIN, options_.read_timeout);
  }
  bool is_writable() const override { return wait_for(fd_, POLLOUT, options_.write_timeout); }

  ssize_t read(char* ptr, size_t size) override {
    if (offset_ == buffer_.size() && !refill()) return -1;
    if (offset_ == buffer_.size()) return 0;  // the peer closed
    const std::size_t n = std::min(size, buffer_.size() - offset_);
    std::memcpy(ptr, buffer_.data() + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    while (true) {
      if (!is_writable()) return -1;
      const ssize_t n = ::send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) return n;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(fd_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(fd_, false, ip, port);
  }
  socket_t socket() const override { return fd_; }

  // The bytes read and not used: the start of the connection's next request.
  std::string take_unread() { return buffer_.substr(offset_); }

 private:
  // Reads more from the socket; false when the wait or the read failed.
  bool refill() {
    buffer_.clear();
    offset_ = 0;
    while (true) {
      if (!is_readable()) return false;
      buffer_.resize(kReadChunk);
      const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
      buffer_.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
      if (n >= 0) return true;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    }
  }

  const int fd_;
  std::string buffer_;
  std::size_t offset_ = 0;
  const DoorServerOptions& options_;
};

// Makes the answer say where it ends. An answer with neither a length nor chunks ends
// only where its connection does: a browser keeps reading, and the connection stays
// one of the few it opens to the door, so that enough of them leave the page's commands
// waiting. A content provider given a length of 0 (an empty file) is such an answer,
// and the server asks it for bytes without end; it is sent as an empty body instead.
// One that was given no length at all cannot be told, and is ended by closing.
void state_the_length(httplib::Response& res) {
  if (res.has_header("Content-Length") || res.has_header("Transfer-Encoding")) return;
  if (!res.content_provider_ || res.content_length_ == 0) {
    res.content_provider_ = nullptr;
    res.set_header("Content-Length", std::to_string(res.body.size()));
    return;
  }
  DoorServer::close_after_answer(res);
}

// Runs each accepted connection's task on the listening thread: the task only hands
// the connection to the gate.
class HandOver final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

}  // namespace

DoorServer::DoorServer(DoorServerOptions options)
    : options_(std::move(options)),
      workers_(std::make_unique<httplib::ThreadPool>(options_.workers)),
      gate_(options_.gate, [this](DoorConnection connection) {
        auto shared = std::make_shared<DoorConnection>(std::move(connection));
        workers_->enqueue([this, shared] { serve(std::move(*shared)); });
      }) {
  new_task_queue = [] { return new HandOver; };
  set_post_routing_handler(
      [](const httplib::Request&, httplib::Response& res) { state_the_length(res); });
}

DoorServer::~DoorServer() {
  gate_.stop();
  workers_->shutdown();
}

std::string DoorServer::range_header(const httplib::Request& req) {
  return req.get_header_value(std::string(kDeferredRange));
}

void DoorServer::close_after_answer(httplib::Response& res) {
  if (current_answer == nullptr) panic("close_after_answer outside a request's handler");
  current_answer->close_requested = true;
  res.set_header("Connection", "close");
}

bool DoorServer::client_left() {
  if (current_answer == nullptr) panic("client_left outside a request's handler");
  pollfd polled{current_answer->socket, POLLRDHUP, 0};
  if (::poll(&polled, 1, 0) <= 0) return false;
  return (polled.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool DoorServer::process_and_close_socket(socket_t sock) {
  // Accepted sockets are not handed to child processes, and are read without blocking.
  ::fcntl(sock, F_SETFD, FD_CLOEXEC);
  ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
  // An answer goes out as a head and a body in separate writes. With Nagle's algorithm
  // the body of a small answer waits for the peer to acknowledge the head, which a
  // kept-alive browser delays by some 40 ms: every call after a connection's first
  // would wait that long. Should it fail, answers are only slower.
  const int yes = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  gate_.admit(DoorConnection{system::FileDescriptor(sock), {}});
  return true;
}

void DoorServer::serve(DoorConnection connection) {
  run_catching_panic([&] {
    defer_range_fields(connection.pending);
    ConnectionStream stream(connection.socket.get(), std::move(connection.pending), options_);
    AnswerState state{.socket = connection.socket.get()};
    const CurrentAnswer current(state);
    bool keep = false;
    bool closed_by_client = false;
    const bool answered = process_request(
        stream, false, closed_by_client, [&](httplib::Request& req) {
          keep = options_.keeps_connection && options_.keeps_connection(req);
          if (!keep) {
            req.headers.erase("Connection");
            req.headers.emplace("Connection", "close");
          }
        });
    if (answered && keep && !closed_by_client && !state.close_requested) {
      gate_.admit(DoorConnection{std::move(connection.socket), stream.take_unread()});
    }
  });
}

}  // namespace sorvi::platform
