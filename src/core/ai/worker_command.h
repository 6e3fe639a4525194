#pragma once
// How the worker scripts are started and how their logs reach ours; shared by the
// drivers of both workers. Pure functions, safe anywhere.

#include <string>
#include <string_view>
#include <vector>

#include "core/ai/worker_scripts.h"

namespace sorvi::ai {

// The program's interpreter, isolated from the user's Python settings (no PYTHONPATH,
// user site-packages or start-up file can change what runs) and in UTF-8 mode (paths
// and texts outside ASCII arrive intact), then the script and `arguments`.
std::vector<std::string> worker_command_line(const WorkerProgram& program,
                                             const std::vector<std::string>& arguments);

// Writes each line of `text` to our standard error with a line feed: lines end at a
// line feed, a carriage return before it is dropped, and a last piece without one is a
// line too.
void echo_lines_to_stderr(std::string_view text);

}  // namespace sorvi::ai
