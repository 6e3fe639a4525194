/*
 * Runs fixture programs as child processes; make_picture goes through run_ok and that through
 * run_tool, so a failed conversion fails the test.
 */
#include "testing/tool_run.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/system/child_process.h"

namespace sorvi::testing {

ToolRun run_tool(const std::vector<std::string>& argv) {
  // Fixture tools are slow on a loaded machine, but never this slow.
  const Result<system::ProgramRun> run =
      system::run_program(argv, {.capture_output = true, .time_limit = std::chrono::minutes(10)});
  // Leaves exit_code at -1, which run_ok's check for 0 also catches.
  if (!run) return {};
  return {run->exit_code, run->out};
}

std::string run_ok(const std::vector<std::string>& argv) {
  ToolRun run = run_tool(argv);
  std::string line;
  for (const std::string& a : argv) line += a + " ";
  // Not fatal: the caller carries on with whatever output there was.
  EXPECT_EQ(run.exit_code, 0) << line;
  return run.out;
}

void make_picture(const std::filesystem::path& path, std::vector<std::string> args) {
  args.insert(args.begin(), kConvert);
  // convert writes to its last argument, so the path must follow every option.
  args.push_back(path.string());
  run_ok(args);
}

}  // namespace sorvi::testing
