#pragma once
// The one road by which a front-end call reaches the core. Each door (the desktop
// window, the loopback HTTP door, the command-line door) turns a call into an
// Invocation and hands it to the CommandDispatcher, which answers it exactly once.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "base/json_codec.h"

namespace sorvi::app {

// The answer to one call: `ok` with the result's JSON text, or not `ok` with the plain
// error text the front end receives and, for a failure the interface knows, its code.
struct Reply {
  bool ok = false;
  std::string body;
  std::string code;  // only when not `ok`; empty when the failure has none
};

struct Invocation {
  std::string command;             // the command name exactly as sent
  std::optional<Json> arguments;   // the argument object; none for a raw byte payload
  std::function<void(Reply)> reply;  // called exactly once, from any thread
  // Stopped by the door when the caller no longer waits for the answer: a read not
  // begun yet is answered at once, one under way stops at its next step
  // (base/call_stop.h), and so does a task that only works a value out
  // (CommandRow::stops_with_caller). Every other command runs to its end all the same.
  std::stop_token stop;
};

class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;

  // Runs or starts the named command. False when no command has the name: the
  // invocation is then left unanswered and the door rejects the call with
  // "Command {name} not found".
  virtual bool dispatch(Invocation invocation) = 0;
};

}  // namespace sorvi::app
