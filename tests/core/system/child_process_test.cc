#include "core/system/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/scratch_dir.h"

namespace sorvi::system {
namespace {

using namespace std::chrono_literals;

// Long enough for any child here to do its part on a loaded machine: only a child
// that never would reaches it.
constexpr std::chrono::milliseconds kPatient = 60s;
// For the children that never will.
constexpr std::chrono::milliseconds kShort = 200ms;

Result<ChildProcess> shell(const std::string& script, const ChildOptions& options = {}) {
  const std::vector<std::string> argv = {"/bin/sh", "-c", script};
  return ChildProcess::start(argv, options);
}

bool still_running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// A process that is not ours to reap (a grandchild) counts as ended once it is gone or
// a zombie waiting for its new parent. It is given a while to get there: a kill is
// delivered at once, but the kernel tears a process down on its own time.
bool ends_soon(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t state = line.rfind(')') + 2;
    if (state < line.size() && line[state] == 'Z') return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Lines come out whole however the child's writes are cut: one longer than the read
// buffer, several in one write (a CR LF and an empty line among them), and a last one
// without a line feed before the end.
TEST(ChildProcess, ReadsAnswerLinesOfAnyLengthAndTheEnd) {
  Result<ChildProcess> child = shell(R"(while IFS= read -r line; do echo "got $line"; done
printf 'one\r\n\ntwo\nlast')");
  ASSERT_TRUE(child) << child.error().full_text();
  const std::string long_text(20000, 'x');
  ASSERT_TRUE(child->write_all("short\n" + long_text + "\n", kPatient));
  EXPECT_EQ(*child->read_line(kPatient), "got short\n");
  EXPECT_EQ(*child->read_line(kPatient), "got " + long_text + "\n");
  child->close_input();
  for (const char* expected : {"one\r\n", "\n", "two\n", "last", "", ""}) {
    Result<std::string> line = child->read_line(kPatient);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, expected);
  }
  EXPECT_FALSE(child->write_all("more\n", kPatient));  // the input is closed
}

// A child that ended, or closed its input, makes our writes fail with the pipe's error;
// our process lives on, SIGPIPE being ignored process-wide.
TEST(ChildProcess, WritingToAChildThatIsGoneFailsQuietly) {
  // (A child that just ended may let go of its input a moment after its output, so the
  // second child closes its input first and says so.)
  for (const char* script : {"exit 0", "exec 0<&-; echo closed; exec sleep 60"}) {
    SCOPED_TRACE(script);
    Result<ChildProcess> child = shell(script);
    ASSERT_TRUE(child);
    const std::string said = *child->read_line(kPatient);
    EXPECT_TRUE(said.empty() || said == "closed\n") << said;
    const Status written = child->write_all(std::string(200000, 'x'), kPatient);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().plain_text(), "Broken pipe (os error 32)");
  }
  struct sigaction pipe_action {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &pipe_action), 0);
  EXPECT_EQ(pipe_action.sa_handler, SIG_IGN);
}

TEST(ChildProcess, FinishCollectsBothStreamsAndTheExitCode) {
  Result<ChildProcess> child = shell(R"(IFS= read -r first; echo "first=$first"
cat; echo "to stderr" >&2; exit 3)",
                                     {.error_stream = ErrorStream::kCollect});
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->write_all("a\nb", kPatient));
  EXPECT_EQ(*child->read_line(kPatient), "first=a\n");
  Result<ProgramRun> run = child->finish(kPatient);
  ASSERT_TRUE(run) << run.error().full_text();
  EXPECT_EQ(run->exit_code, 3);
  EXPECT_EQ(run->out, "b");
  EXPECT_EQ(run->err, "to stderr\n");
}

// A child's standard error is passed on to ours while we wait on its output, so one
// that floods it neither blocks on the pipe nor fills our disk: exactly what fits the
// budget is passed on and everything after it is counted as dropped. How the child
// ended and the end of what it wrote are kept for its owner.
TEST(ChildProcess, PassesStandardErrorOnWithinItsBudget) {
  const ChildOptions options{.error_label = "[test] flood", .max_error_bytes = 64 << 10};
  ::testing::internal::CaptureStderr();
  std::optional<ExitStatus> status;
  std::string tail;
  {
    // 20,000,002 bytes: 909,091 lines of 22 bytes, then an answer.
    Result<ChildProcess> child = shell(
        "yes 'a log line of a child' | head -c 20000002 >&2; echo answer; exit 7", options);
    ASSERT_TRUE(child);
    EXPECT_EQ(*child->read_line(kPatient), "answer\n");
    EXPECT_EQ(*child->read_line(kPatient), "");
    status = child->exit_status();
    tail = child->error_tail();
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exit_code, 7);
  EXPECT_EQ(describe(*status), "exit status 7");
  EXPECT_TRUE(tail.starts_with("a log line of a child\n")) << tail;
  EXPECT_LE(tail.size(), 4096u);

  const std::string passed_note =
      "[test] flood: standard error passed 65536 bytes; the rest of this run's is dropped\n";
  const std::size_t note = log.find(passed_note);
  ASSERT_NE(note, std::string::npos);
  const std::size_t dropped_at = log.find("[test] flood: dropped ");
  ASSERT_NE(dropped_at, std::string::npos);
  const std::size_t dropped = std::stoul(log.substr(dropped_at + 22));
  EXPECT_EQ(note % 22, 0u);  // whole lines only
  EXPECT_LE(note, 64u << 10);
  EXPECT_EQ(note + dropped, 20000002u);
}

TEST(ChildProcess, TellsHowItEnded) {
  const struct {
    const char* script;
    const char* ended;
  } cases[] = {
      {"exit 0", "exit status 0"},
      {"echo dying >&2; kill -TERM $$", "signal 15 (SIGTERM)"},
      {"exec 1>&-; exit 2", "exit status 2"},  // its output closed before it ended
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ::testing::internal::CaptureStderr();
    Result<ChildProcess> child = shell(c.script);
    ASSERT_TRUE(child);
    EXPECT_EQ(*child->read_line(kPatient), "");
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(child->exit_status());
    EXPECT_EQ(describe(*child->exit_status()), c.ended);
  }
}

TEST(ChildProcess, EnvironmentLeavesOutAndSetsVariables) {
  ::setenv("SORVI_TEST_DROPPED", "here", 1);
  ::setenv("SORVI_TEST_REPLACED", "old", 1);
  ::setenv("SORVI_TEST_KEPT", "kept", 1);
  Result<ChildProcess> child =
      shell(R"(echo "${SORVI_TEST_DROPPED-unset} $SORVI_TEST_REPLACED $SORVI_TEST_KEPT")"
            R"( "$SORVI_TEST_NEW")",
            {.unset_environment = {"SORVI_TEST_DROPPED"},
             .set_environment = {{"SORVI_TEST_REPLACED", "new"}, {"SORVI_TEST_NEW", "added"}}});
  ASSERT_TRUE(child);
  EXPECT_EQ(*child->read_line(kPatient), "unset new kept added\n");
}

// Dropping a child that would never end on its own kills it and reaps it at once.
TEST(ChildProcess, DroppingEndsAChildThatIgnoresItsInput) {
  pid_t pid = -1;
  {
    Result<ChildProcess> child = shell("trap '' TERM; exec sleep 600");
    ASSERT_TRUE(child);
    pid = child->pid();
    ASSERT_TRUE(still_running(pid));
  }
  EXPECT_FALSE(still_running(pid));  // killed and waited for: not even a zombie is left
}

TEST(ChildProcess, AProgramThatCannotStartIsAnError) {
  const std::vector<std::string> argv = {"/nonexistent/program"};
  Result<ChildProcess> child = ChildProcess::start(argv, {});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().plain_text(), "No such file or directory (os error 2)");
}

// A child that gives no line, does not end, or does not take our input costs one
// failed call: it is stopped (killed and reaped) when the limit passes, and every later
// call on it fails at once.
TEST(ChildProcess, EveryWaitHasATimeLimitAfterWhichTheChildIsStopped) {
  const struct {
    const char* name;
    Status (*wait)(ChildProcess&);
  } cases[] = {
      {"no line",
       [](ChildProcess& child) -> Status {
         Result<std::string> line = child.read_line(kShort);
         return line ? Status() : fail(std::move(line.error()));
       }},
      {"no end",
       [](ChildProcess& child) -> Status {
         Result<ProgramRun> run = child.finish(kShort);
         return run ? Status() : fail(std::move(run.error()));
       }},
      {"input not taken",
       [](ChildProcess& child) { return child.write_all(std::string(1 << 20, 'x'), kShort); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<ChildProcess> child = shell("trap '' TERM; exec sleep 600");
    ASSERT_TRUE(child);
    const pid_t pid = child->pid();
    ASSERT_FALSE(c.wait(*child));
    EXPECT_EQ(child->stop_reason(), StopReason::kTimedOut);
    EXPECT_EQ(child->pid(), -1);
    EXPECT_FALSE(still_running(pid));  // reaped: not even a zombie is left
    EXPECT_FALSE(child->read_line(kPatient));
    EXPECT_FALSE(child->write_all("x\n", kPatient));
  }
}

// Output past its cap stops the child instead of filling our memory: a line that never
// ends, endless output collected by finish(), endless diagnostics. A line exactly at
// the cap (its line feed included) is still a line.
TEST(ChildProcess, OutputPastItsCapStopsTheChild) {
  const ChildOptions capped{
      .error_stream = ErrorStream::kCollect, .max_line_bytes = 4096, .max_error_bytes = 1024};
  const std::string fits(4095, 'x');
  Result<ChildProcess> exact =
      shell("head -c 4095 /dev/zero | tr '\\0' x; echo; head -c 4096 /dev/zero | tr '\\0' x; echo",
            capped);
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact->read_line(kPatient), fits + "\n");
  EXPECT_FALSE(exact->read_line(kPatient));
  EXPECT_EQ(exact->stop_reason(), StopReason::kLineTooLong);

  const struct {
    const char* name;
    const char* script;
    bool finish;
    StopReason reason;
  } cases[] = {
      {"a line without end", "exec cat /dev/zero", false, StopReason::kLineTooLong},
      {"endless lines, collected", "exec yes", true, StopReason::kLineTooLong},
      {"endless diagnostics", "exec yes >&2", true, StopReason::kErrorTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<ChildProcess> child = shell(c.script, capped);
    ASSERT_TRUE(child);
    const pid_t pid = child->pid();
    const bool failed = c.finish ? !child->finish(kPatient) : !child->read_line(kPatient);
    EXPECT_TRUE(failed);
    EXPECT_EQ(child->stop_reason(), c.reason);
    EXPECT_FALSE(still_running(pid));
  }
}

// The child's own children go with it, whether we stop it or drop it.
TEST(ChildProcess, WhatAChildStartedEndsWithIt) {
  for (const bool drop : {true, false}) {
    SCOPED_TRACE(drop ? "dropped" : "stopped");
    pid_t grandchild = -1;
    {
      Result<ChildProcess> child = shell("sleep 600 & echo $!; exec sleep 600");
      ASSERT_TRUE(child);
      grandchild = std::stoi(*child->read_line(kPatient));
      if (!drop) {
        EXPECT_FALSE(child->read_line(kShort));
      }
    }
    EXPECT_TRUE(ends_soon(grandchild));
  }
}

// A child that ends is done with, though a program it started still holds its output
// open: we read what the child wrote and take the end of its output from its own end,
// instead of waiting for the pipe.
TEST(ChildProcess, AChildThatEndsIsDoneWithThoughWhatItStartedHoldsItsPipes) {
  Result<ChildProcess> child = shell("sleep 600 & echo $!; echo last; exit 4");
  ASSERT_TRUE(child);
  const pid_t grandchild = std::stoi(*child->read_line(kPatient));
  EXPECT_EQ(*child->read_line(kPatient), "last\n");
  EXPECT_EQ(*child->read_line(kPatient), "");  // the end, not a time limit
  EXPECT_EQ(child->stop_reason(), std::nullopt);
  EXPECT_EQ(child->pid(), -1);
  EXPECT_TRUE(ends_soon(grandchild));
  Result<ProgramRun> run = child->finish(kPatient);
  ASSERT_TRUE(run) << run.error().full_text();
  EXPECT_EQ(run->exit_code, 4);

  const std::vector<std::string> argv = {"/bin/sh", "-c", "sleep 600 & echo $!; exit 0"};
  Result<ProgramRun> program = run_program(argv, {.capture_output = true, .time_limit = kPatient});
  ASSERT_TRUE(program) << program.error().full_text();
  EXPECT_FALSE(program->timed_out);
  EXPECT_EQ(program->exit_code, 0);
  EXPECT_TRUE(ends_soon(std::stoi(program->out)));
}

// A program run past its time limit is killed with what it started.
TEST(RunProgram, ATimeLimitEndsTheProgramAndWhatItStarted) {
  const sorvi::testing::ScratchDir dir;
  const std::string pid_file = (dir / "pid").string();
  const std::vector<std::string> argv = {
      "/bin/sh", "-c", "sleep 600 & echo $! > '" + pid_file + "'; exec sleep 600"};
  Result<ProgramRun> run = run_program(argv, {.capture_output = true, .time_limit = kShort});
  ASSERT_TRUE(run) << run.error().full_text();
  EXPECT_TRUE(run->timed_out);
  EXPECT_EQ(run->exit_code, -1);
  const std::string pid = sorvi::testing::read_file(pid_file);
  ASSERT_FALSE(pid.empty());  // written before the limit passed, on any machine
  EXPECT_TRUE(ends_soon(std::stoi(pid)));
}

// Programs are found on the search path; one that is missing or cannot be run is the
// operating system's error.
TEST(RunProgram, FindsProgramsOnThePath) {
  const sorvi::testing::ScratchDir dir;
  sorvi::testing::write_file(dir / "not-runnable", "#!/bin/sh\n");
  const struct {
    std::string program;
    std::string error;  // empty: it runs
  } cases[] = {
      {"true", ""},
      {"sorvi-no-such-program", "No such file or directory (os error 2)"},
      {(dir / "not-runnable").string(), "Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::vector<std::string> argv = {c.program};
    Result<ProgramRun> run = run_program(argv, {.time_limit = kPatient});
    if (c.error.empty()) {
      ASSERT_TRUE(run) << run.error().full_text();
      EXPECT_EQ(run->exit_code, 0);
    } else {
      ASSERT_FALSE(run);
      EXPECT_EQ(run.error().plain_text(), c.error);
    }
  }
}

// A child does not outlive us: when we end without dropping it (a crash, a kill, an
// exit that skips every destructor), the kernel kills it.
TEST(ChildProcess, AChildDiesWithUs) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t helper = ::fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    ::close(report[0]);
    Result<ChildProcess> child = shell("exec sleep 600");
    const pid_t pid = child ? child->pid() : -1;
    (void)::write(report[1], &pid, sizeof pid);
    ::_exit(0);  // no destructor runs: the child is left as a crash would leave it
  }
  ::close(report[1]);
  pid_t child = -1;
  ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(helper, &status, 0), helper);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(ends_soon(child));
}

}  // namespace
}  // namespace sorvi::system
