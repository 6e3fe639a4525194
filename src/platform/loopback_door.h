#pragma once
// The loopback door: the application served over HTTP on 127.0.0.1 only, to the
// desktop window and to any browser on this machine. loopback_protocol.md beside this
// file describes the protocol the page relies on.
//
// Access: a random 256-bit token per launch, given in the launch address
// (/?token=...), buys an HttpOnly, SameSite=Strict session cookie; every request
// without that cookie is refused with 403, as is one whose Host is not this door's
// address and port (DNS rebinding) and a POST whose Origin is another origin. No CORS
// headers are ever sent.
//
// Limits, so that no local program can freeze the page or swell the process: a request
// head must arrive whole within a few seconds of its first byte and within 64 KiB
// (door_server.h, header_gate.h), and waits for that without holding a thread; a body
// may hold at most 16 MiB (413 beyond); at most half the worker threads serve event
// streams (503 beyond); only the session's own connections are kept open between
// requests; only GET, HEAD and POST are answered (405 otherwise).
//
// The door's threads answer requests; each command call is handed to the main thread
// (through `post_to_main`) and dispatched there, and the request waits for its reply; a
// client that closes its connection meanwhile gives the call up (Invocation::stop). A
// box the page asks for is answered at once and holds no thread while it waits
// (page_dialogs.h).
//
// Safe for concurrent use; destroying the door stops it and waits for its threads. A
// request still waiting for its call then gives it up with 503 "the application is
// closing", and a call the main thread runs after that is not dispatched: the main
// thread may be the one destroying the door, or its loop may have ended.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/invocation.h"
#include "base/app_error.h"
#include "config/embedded_assets.h"
#include "platform/asset_scope.h"
#include "platform/event_broadcaster.h"
#include "platform/page_dialogs.h"
#include "platform/plugin_calls.h"

namespace sorvi::platform {

// Runs a closure on the application's main thread, where commands are dispatched.
using PostToMain = std::function<void(std::function<void()>)>;

struct LoopbackDoorParts {
  // Not owned; must outlive the door.
  app::CommandDispatcher* dispatcher = nullptr;
  PostToMain post_to_main;
  std::shared_ptr<EventBroadcaster> events;
  std::shared_ptr<const AssetScope> scope;
  std::shared_ptr<PluginCalls> plugins;
  // The shell's boxes shown in the page, whose answers come through the door; none
  // where the window shows native boxes.
  std::shared_ptr<PageDialogs> page_dialogs;
  const config::AssetTable* assets = nullptr;  // static data
};

struct LoopbackDoorOptions {
  // 0: any free port.
  std::uint16_t port = 0;
  // When the port is taken: fail (false) or take any free port (true).
  bool any_port_when_busy = false;
};

class LoopbackDoor {
 public:
  // Binds 127.0.0.1 and starts answering on threads of its own.
  static Result<std::unique_ptr<LoopbackDoor>> start(LoopbackDoorParts parts,
                                                     LoopbackDoorOptions options);

  ~LoopbackDoor();
  LoopbackDoor(const LoopbackDoor&) = delete;
  LoopbackDoor& operator=(const LoopbackDoor&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:PORT"
  std::string origin() const;
  // The address that opens the page and buys the session cookie: origin + "/?token=...".
  std::string launch_url() const;

 private:
  struct Impl;
  explicit LoopbackDoor(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvi::platform
