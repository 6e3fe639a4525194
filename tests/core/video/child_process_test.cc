#include "core/video/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace sorvi::video {
namespace {

Result<ChildProcess> shell(const std::string& script, const ChildOptions& options = {}) {
  const std::vector<std::string> argv = {"/bin/sh", "-c", script};
  return ChildProcess::start(argv, options);
}

bool still_running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Lines come out whole however the child's writes are cut: one longer than the read
// buffer, several in one write (a CR LF and an empty line among them), and a last one
// without a line feed before the end.
TEST(ChildProcess, ReadsAnswerLinesOfAnyLengthAndTheEnd) {
  Result<ChildProcess> child = shell(R"(while IFS= read -r line; do echo "got $line"; done
printf 'one\r\n\ntwo\nlast')");
  ASSERT_TRUE(child) << child.error().full_text();
  const std::string long_text(20000, 'x');
  ASSERT_TRUE(child->write_all("short\n" + long_text + "\n"));
  EXPECT_EQ(*child->read_line(), "got short\n");
  EXPECT_EQ(*child->read_line(), "got " + long_text + "\n");
  child->close_input();
  for (const char* expected : {"one\r\n", "\n", "two\n", "last", "", ""}) {
    Result<std::string> line = child->read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, expected);
  }
  EXPECT_FALSE(child->write_all("more\n"));  // the input is closed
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
    const std::string said = *child->read_line();
    EXPECT_TRUE(said.empty() || said == "closed\n") << said;
    const Status written = child->write_all(std::string(200000, 'x'));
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
                                     {.pipe_stderr = true});
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->write_all("a\nb"));
  EXPECT_EQ(*child->read_line(), "first=a\n");
  Result<ProgramRun> run = child->finish();
  ASSERT_TRUE(run) << run.error().full_text();
  EXPECT_EQ(run->exit_code, 3);
  EXPECT_EQ(run->out, "b");
  EXPECT_EQ(run->err, "to stderr\n");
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
  EXPECT_EQ(*child->read_line(), "unset new kept added\n");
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

}  // namespace
}  // namespace sorvi::video
