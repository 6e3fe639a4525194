// The sorvi program.
//
//   sorvi [--data-dir DIR]                       the desktop window
//   sorvi serve [--data-dir DIR] [--port N]      the loopback door alone; prints its address
//   sorvi invoke [--data-dir DIR] [--events] [--wait-event NAME] [--timeout-ms N] COMMAND [ARGS]
//                                                runs one command (for scripts and tests)
//   sorvi --version
//   sorvi wire-contract                          the commands, records and events the front
//                                                end is answered with, as JSON (for its check)

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/async_runtime.h"
#include "app/command_table.h"
#include "app/dispatcher.h"
#include "app/panic_hook.h"
#include "app/process_heap.h"
#include "base/panic.h"
#include "platform/cli_door.h"
#include "platform/shell.h"
#include "platform/wire_contract.h"

namespace {

// The one dispatcher of the window and the loopback door, over the standard command
// table. Its asynchronous runtime lives as long as the process: nothing waits for
// running tasks when the application exits.
std::unique_ptr<sorvi::app::CommandDispatcher> make_dispatcher(
    std::shared_ptr<const sorvi::AppState> state, sorvi::AppHandle app) {
  static sorvi::app::AsyncRuntime* const runtime =
      std::make_unique<sorvi::app::AsyncRuntime>().release();
  return std::make_unique<sorvi::app::Dispatcher>(sorvi::app::standard_command_table(),
                                                  std::move(state), std::move(app), *runtime);
}

int usage() {
  std::fprintf(stderr,
               "usage: sorvi [--data-dir DIR]\n"
               "       sorvi serve [--data-dir DIR] [--port N]\n"
               "       sorvi invoke [--data-dir DIR] [--events] [--wait-event NAME] "
               "[--timeout-ms N] COMMAND [ARGS_JSON]\n"
               "       sorvi --version\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sorvi::app::keep_heap_small();
  const std::vector<std::string> args(argv, argv + argc);
  if (args.size() == 2 && args[1] == "--version") {
    std::printf("sorvi %s\n", SORVI_VERSION);
    return 0;
  }
  if (args.size() == 2 && args[1] == "wire-contract") {
    std::fputs(sorvi::platform::wire_contract_json(sorvi::app::standard_command_table()).c_str(),
               stdout);
    return 0;
  }
  if (args.size() > 1 && args[1] == "invoke") {
    const std::vector<std::string_view> words(args.begin() + 2, args.end());
    return sorvi::platform::run_cli_door(words);
  }

  sorvi::platform::ShellOptions options;
  options.argv = args;
  std::size_t i = 1;
  if (i < args.size() && args[i] == "serve") {
    options.window = false;
    ++i;
  }
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--data-dir" && i + 1 < args.size()) {
      options.data_dir = args[++i];
    } else if (arg == "--port" && !options.window && i + 1 < args.size()) {
      const std::string& text = args[++i];
      unsigned port = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
      if (error != std::errc() || end != text.data() + text.size() || port > 65535) return usage();
      options.port = static_cast<std::uint16_t>(port);
    } else {
      return usage();
    }
  }

  // The main thread is a panic boundary like every other: a panic here (a failed
  // setup hook among them) is reported by the hook and ends the process.
  int exit_code = 0;
  if (sorvi::run_catching_panic(
          [&] { exit_code = sorvi::platform::run_app(options, &make_dispatcher); })) {
    return sorvi::app::kPanicExitCode;
  }
  return exit_code;
}
