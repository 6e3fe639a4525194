/*
 * Polls idle connections on one thread and passes each to the ready callback once its request head
 * is complete. admit() leaves a connection in the locked inbox and wakes the thread through an
 * eventfd; run() moves the inbox into a list of its own, which therefore needs no lock. Each round
 * takes arrivals, trims the excess, polls until the nearest deadline, then lets receive() and
 * settle() decide which connections stay. stop() sets the shared flag, wakes the thread the same
 * way and joins it.
 */
#include "platform/header_gate.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/panic.h"

namespace sorvi::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::size_t kReadChunk = 16 * 1024;

// Non-blocking, so that neither admit() on a full counter nor the gate's thread on an empty one
// can hang.
system::FileDescriptor make_eventfd() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) panic(fmt::format("eventfd for the door's gate: errno {}", errno));
  return system::FileDescriptor(fd);
}

// A last word to a connection the gate gives up on; it may not arrive (the peer may be
// gone, or still sending), which changes nothing.
void refuse(int socket, int status, std::string_view reason, std::string_view text) {
  const std::string answer = fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\n"
      "Connection: close\r\n\r\n{}",
      status, reason, text.size(), text);
  (void)::send(socket, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::shutdown(socket, SHUT_RDWR);
}

}  // namespace

struct HeaderGate::Waiting {
  DoorConnection connection;
  // First the idle limit, then the head limit once a byte has come. With the default 5 s each, a
  // first byte at 4 s moves the deadline to 9 s.
  Clock::time_point deadline;
  bool started = false;     // a byte of the head has come
  std::size_t searched = 0;  // the head end is not in the bytes before this
};

HeaderGate::HeaderGate(GateOptions options, Ready ready)
    : options_(options), ready_(std::move(ready)), wake_(make_eventfd()) {
  thread_ = std::thread([this] {
    run_catching_panic([this] { run(); });
    // After a panic (reported already) the gate takes nothing more in.
    std::lock_guard lock(mutex_);
    stopped_ = true;
    inbox_.clear();
  });
}

HeaderGate::~HeaderGate() { stop(); }

void HeaderGate::admit(DoorConnection connection) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;  // the connection closes as it goes out of scope
    inbox_.push_back(std::move(connection));
  }
  const std::uint64_t one = 1;
  (void)::write(wake_.get(), &one, sizeof one);  // a full counter already wakes the thread
}

void HeaderGate::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    inbox_.clear();
  }
  const std::uint64_t one = 1;
  (void)::write(wake_.get(), &one, sizeof one);
  // A second call, such as the destructor's after an explicit stop(), finds nothing left to join.
  if (thread_.joinable()) thread_.join();
}

// False once the connection has left the gate: handed on, or refused.
bool HeaderGate::settle(Waiting& waiting) {
  const std::string& head = waiting.connection.pending;
  // The four-byte end may be split between reads, so the search steps back three bytes: with 100
  // bytes searched and "\r\n\r" at 97 to 99, it resumes at 97 and finds the end when "\n" arrives.
  const std::size_t from = waiting.searched > 3 ? waiting.searched - 3 : 0;
  const std::size_t end = head.find(kHeadEnd, from);
  waiting.searched = head.size();
  // The limit counts the blank line but not bytes that follow the head. With 65536, an end found
  // at 65532 still passes; one at 65533 falls through to the refusal below.
  if (end != std::string::npos && end + kHeadEnd.size() <= options_.max_head_bytes) {
    ready_(std::move(waiting.connection));
    return false;
  }
  if (head.size() > options_.max_head_bytes) {
    refuse(waiting.connection.socket.get(), 431, "Request Header Fields Too Large",
           fmt::format("request head too large: the limit is {} bytes", options_.max_head_bytes));
    return false;
  }
  return true;
}

// Reads what has come; false once the connection has left the gate (handed on,
// refused, closed by its peer or failed).
bool HeaderGate::receive(Waiting& waiting) {
  std::string& head = waiting.connection.pending;
  while (true) {
    // Reads at most one byte past the limit, enough to prove a head too large: with 65530 of 65536
    // bytes held, room is 7. A connection still waiting holds no more than the limit, so room is
    // at least 1; a zero-length read would look like a closed peer.
    const std::size_t room = std::min(options_.max_head_bytes + 1 - head.size(), kReadChunk);
    const std::size_t before = head.size();
    head.resize(before + room);
    const ssize_t n =
        ::recv(waiting.connection.socket.get(), head.data() + before, room, MSG_DONTWAIT);
    head.resize(before + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // Zero means the peer closed its side; it gets no answer, nor does a failed socket.
    if (n <= 0) return false;
    // Only the first byte sets this deadline; later ones do not extend it.
    if (!waiting.started) {
      waiting.started = true;
      waiting.deadline = Clock::now() + options_.head_deadline;
    }
    if (!settle(waiting)) return false;
  }
}

void HeaderGate::run() {
  std::vector<Waiting> waiting;  // oldest first
  std::vector<pollfd> polled;
  while (true) {
    std::vector<DoorConnection> arrived;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      arrived.swap(inbox_);
    }
    for (DoorConnection& connection : arrived) {
      Waiting w{std::move(connection), Clock::now() + options_.idle_timeout};
      // Bytes left from an earlier read may already hold a whole head, and poll would not report
      // them, so they are settled before waiting.
      if (!w.connection.pending.empty()) {
        w.started = true;
        w.deadline = Clock::now() + options_.head_deadline;
        if (!settle(w)) continue;
      }
      waiting.push_back(std::move(w));
    }
    // Trimming comes before the poll list is built, because polled[i + 1] must belong to
    // waiting[i]. With 258 waiting and a limit of 256, the two at the front go.
    if (waiting.size() > options_.max_waiting) {
      const auto excess = static_cast<std::ptrdiff_t>(waiting.size() - options_.max_waiting);
      waiting.erase(waiting.begin(), waiting.begin() + excess);
    }

    polled.assign(1, pollfd{wake_.get(), POLLIN, 0});
    Clock::time_point next_deadline = Clock::time_point::max();
    for (const Waiting& w : waiting) {
      polled.push_back(pollfd{w.connection.socket.get(), POLLIN, 0});
      next_deadline = std::min(next_deadline, w.deadline);
    }
    int timeout_ms = -1;
    if (next_deadline != Clock::time_point::max()) {
      // Rounding up keeps poll from returning just short of the deadline and spinning: 0.4 ms
      // becomes 1. The clamp turns a past deadline into 0, since a negative timeout would wait
      // without end; a wait cut to 60 s simply takes another round.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_deadline - Clock::now());
      timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
    }
    if (::poll(polled.data(), polled.size(), timeout_ms) < 0) {
      if (errno == EINTR) continue;
      panic(fmt::format("poll of the door's waiting connections: errno {}", errno));
    }
    // Reset before the next round takes the inbox; in the other order, the wake-up of a connection
    // not yet taken could be lost.
    if (polled[0].revents != 0) {
      std::uint64_t count = 0;
      (void)::read(wake_.get(), &count, sizeof count);  // only resets the counter
    }

    std::vector<Waiting> kept;
    kept.reserve(waiting.size());
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      Waiting& w = waiting[i];
      // Reading comes before the deadline check, so a head completed by bytes already here is
      // still handed on.
      if (polled[i + 1].revents != 0 && !receive(w)) continue;
      if (Clock::now() >= w.deadline) {
        if (w.started) {
          refuse(w.connection.socket.get(), 408, "Request Timeout",
                 "request head not received in time");
        }
        continue;
      }
      // Keeps the oldest-first order that the trimming relies on.
      kept.push_back(std::move(w));
    }
    waiting.swap(kept);
  }
}

}  // namespace sorvi::platform
