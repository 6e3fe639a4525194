/*
 * Builds the argument list that starts a worker script, and copies text to standard error with one
 * print for each line.
 */
#include "core/ai/worker_command.h"

#include <cstdio>

namespace sorvi::ai {

std::vector<std::string> worker_command_line(const WorkerProgram& program,
                                             const std::vector<std::string>& arguments) {
  // With -I Python ignores the PYTHON* environment variables, PYTHONUTF8 among them, so UTF-8 mode
  // is asked for here; options placed after the script would go to the script instead.
  std::vector<std::string> argv{program.interpreter.string(), "-I", "-X", "utf8",
                                program.script.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

void echo_lines_to_stderr(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
}

}  // namespace sorvi::ai
