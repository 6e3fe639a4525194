#pragma once
// CommandRow: one command of the table: its name, what it takes, its mode and the frame
// that runs it for one call. Rows are built from handlers by `command` and
// `task_command` (command_frame.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_codec.h"
#include "base/json_shape.h"
#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "commands/task_runtime.h"

namespace sorvi::app {

// What the frame hands to every command besides its JSON arguments.
struct CommandContext {
  std::shared_ptr<const AppState> state;  // null while no state is registered
  AppHandle app;
  commands::TaskRuntime* runtime = nullptr;  // not owned; outlives every task
};

struct ArgumentSpec {
  std::string key;        // camelCase, matched exactly
  bool optional = false;  // may be absent or null
  friend bool operator==(const ArgumentSpec&, const ArgumentSpec&) = default;
};

enum class CommandMode {
  kSync,    // may write: runs to its answer on the command thread, one call at a time
  kRead,    // only reads the catalogue: runs to its answer on a reader thread, beside other
            // reads, after the writers sent before it (dispatcher.h)
  kFigure,  // the same for a read of much of the library (a figure of the whole library,
            // every folder, trip or place): on a thread of the figures' own, so that
            // however many run, short reads still find a thread
  kSlow,    // waits on something slower than the catalogue (the video tool, the
            // network, a dialog, the library's turn, reading files) and writes at most
            // in short holds of its own: runs on a thread of the slow commands' own,
            // after the writers sent before it, and holds up nothing sent after it
  kAsync,   // runs as a task on the asynchronous runtime, beside everything else
};

// The JSON kinds of a row's arguments, in order, and of its answer (base/json_shape.h).
struct CommandWireShape {
  std::vector<std::string> argument_kinds;
  std::string answer_kind;
};

// Answers one call; called exactly once.
using CallAnswer = std::move_only_function<void(commands::CommandAnswer)>;

struct CommandRow {
  std::string name;
  CommandMode mode = CommandMode::kSync;
  // An asynchronous command whose answer is all it gives (a value worked out from the
  // library; what it keeps on the way it keeps for itself): a caller that stops waiting
  // stops it, as it stops a read (dispatcher.h).
  bool stops_with_caller = false;
  bool takes_app = false;
  bool takes_state = false;
  std::vector<ArgumentSpec> arguments;  // in the order they are read

  // Describes what the handler takes and answers, adding the records they reach to the
  // catalogue; read from the handler's signature, as the frame reads its inputs.
  std::function<CommandWireShape(WireRecordCatalog&)> wire_shape;

  // The command frame for one call: takes the inputs, runs the handler and answers,
  // exactly once, a panic included. The dispatcher runs a sync row on its command
  // thread, a read, figure or slow row on a thread of that kind and an async row on a
  // task thread of the runtime.
  std::function<void(const CommandContext&, const std::optional<Json>& arguments, CallAnswer)> run;
};

}  // namespace sorvi::app
