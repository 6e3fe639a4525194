#pragma once
// DoorServer: the loopback door's HTTP server. Routing and answers are cpp-httplib's;
// connections are handled our way, so that no client can take the threads that answer
// the page:
// - the listening thread hands each new connection to the gate (header_gate.h), which
//   holds it, threadless, until the head of a request has arrived whole, and refuses
//   heads that are too large or too slow;
// - a connection with a whole head goes to one of the worker threads, which answers
//   that one request and gives the connection back to the gate to wait for the next,
//   or closes it;
// - a connection stays open after an answer only when `keeps_connection` says so of
//   the request (the door keeps its own session's) and neither the client nor the
//   handler (close_after_answer) ended it; the answer then says "Connection: close".
// Every answer says where it ends: by its length, or in chunks (the event stream). An
// answer a handler gives through a content provider of length 0 (an empty file) goes
// out as an empty body; handlers never give a provider without a length.
// The server never cuts an answer into byte ranges itself, nor refuses a range: Range
// headers are the affair of the handlers that serve files (range_header(),
// byte_range.h), which judge first whether they serve the file at all.
//
// Thread-safety: as httplib::Server, routes and handlers are set before listening;
// stop() from any thread. Destroying it stops the gate and waits for the workers, after
// stop() and the end of the listening thread.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/header_gate.h"

namespace sorvi::platform {

struct DoorServerOptions {
  GateOptions gate;
  std::size_t workers = 32;
  // Once a head is in, how long one read of its body, or one write of the answer, may
  // wait for the peer.
  std::chrono::milliseconds read_timeout{std::chrono::seconds(5)};
  std::chrono::milliseconds write_timeout{std::chrono::seconds(5)};
  // Whether the connection of this request may carry further requests; none: never.
  std::function<bool(const httplib::Request&)> keeps_connection;
};

class DoorServer : public httplib::Server {
 public:
  explicit DoorServer(DoorServerOptions options);
  ~DoorServer() override;
  DoorServer(const DoorServer&) = delete;
  DoorServer& operator=(const DoorServer&) = delete;

  // The request's Range header as the client sent it; empty when there is none. The
  // request itself no longer shows it as "Range".
  static std::string range_header(const httplib::Request& req);

  // Ends the connection once the current answer is written, and says so in the answer.
  // For a handler that leaves part of a request unread. Only from inside a handler.
  static void close_after_answer(httplib::Response& res);

  // Whether the client of the current request has closed its end of the connection: it
  // gave the request up (a page that no longer needs the answer aborts its fetch). Does
  // not wait. Only from inside a handler, once the request's body has been read.
  static bool client_left();

 private:
  bool process_and_close_socket(socket_t sock) override;
  void serve(DoorConnection connection);

  const DoorServerOptions options_;
  // Workers outlive the gate, which hands them connections; the gate is stopped first.
  std::unique_ptr<httplib::ThreadPool> workers_;
  HeaderGate gate_;
};

}  // namespace sorvi::platform
