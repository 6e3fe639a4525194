#pragma once
// HeaderGate: where the loopback door's connections wait, without a thread of their
// own, until the head of their next request (the request line and the header fields,
// up to the blank line) has arrived whole. Only then is a connection handed on to the
// door's workers. A connection that trickles its head, or never finishes it, holds a
// descriptor and a small buffer here but never a worker, so the page stays answered.
//
// Limits (GateOptions):
// - a head larger than max_head_bytes is refused with 431 and the connection closed,
//   once that many bytes (plus one) have been read; nothing more is read from it;
// - a head not whole within head_deadline of its first byte is refused with 408 and
//   the connection closed, however the bytes trickle;
// - a connection that sends nothing within idle_timeout (a new one, or one kept open
//   between requests) is closed without an answer;
// - at most max_waiting connections wait; beyond that the one that has waited longest
//   is closed.
//
// One thread of its own polls every waiting connection. admit() is safe from any
// thread; stop() see below.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/system/file_bytes.h"

namespace sorvi::platform {

// An accepted connection on its way through the door. Move-only.
struct DoorConnection {
  system::FileDescriptor socket{-1};  // non-blocking
  std::string pending;                // bytes read from the socket and not used yet
};

struct GateOptions {
  std::size_t max_head_bytes = 64 * 1024;
  std::chrono::milliseconds head_deadline{std::chrono::seconds(5)};
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(5)};
  std::size_t max_waiting = 256;
};

class HeaderGate {
 public:
  // Called on the gate's thread with each connection whose head has arrived; its
  // `pending` begins with that head. Must not block.
  using Ready = std::function<void(DoorConnection)>;

  HeaderGate(GateOptions options, Ready ready);
  // Stops the gate (see stop()).
  ~HeaderGate();
  HeaderGate(const HeaderGate&) = delete;
  HeaderGate& operator=(const HeaderGate&) = delete;

  // Takes the connection in; its pending bytes count as the start of its next head.
  // After stop(), the connection is closed at once.
  void admit(DoorConnection connection);

  // Ends the gate's thread and closes every waiting connection. Idempotent; not from
  // two threads at once, nor from the Ready callback.
  void stop();

 private:
  struct Waiting;
  void run();
  bool settle(Waiting& waiting);
  bool receive(Waiting& waiting);

  const GateOptions options_;
  const Ready ready_;
  const system::FileDescriptor wake_;  // an eventfd: admissions and stop wake the thread

  std::mutex mutex_;
  std::vector<DoorConnection> inbox_;  // guarded by mutex_
  bool stopped_ = false;               // guarded by mutex_

  std::thread thread_;  // last: started once everything above exists
};

}  // namespace sorvi::platform
