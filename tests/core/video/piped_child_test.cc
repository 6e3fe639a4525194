// A child talked to over pipes: lines read back as written, writes to a dead child
// failing instead of ending us, and no child left behind as a zombie.

#include "core/video/piped_child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace sorvi::video {
namespace {

PipedChild start_shell(const std::string& script) {
  const std::vector<std::string> argv{"/bin/sh", "-c", script};
  Result<PipedChild> child = PipedChild::start(argv);
  if (!child) throw std::runtime_error(child.error().full_text());
  return std::move(*child);
}

// True when `pid` is no child of ours any more: it was waited for.
bool reaped(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Waits up to ten seconds for the process to be gone from the system (not a zombie).
bool gone_within_seconds(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!std::filesystem::exists("/proc/" + std::to_string(pid))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(PipedChild, ReadsLinesAsWrittenWhateverTheirLength) {
  const std::string long_line(20000, 'x');  // more than one buffer
  PipedChild child = start_shell("printf 'one\\r\\n\\ntwo\\n%s\\nlast' " + long_line);
  const std::vector<std::string> expected{"one\r\n", "\n", "two\n", long_line + "\n",
                                          "last",    "",   ""};
  for (const std::string& line : expected) {
    Result<std::string> read = child.read_line();
    ASSERT_TRUE(read) << read.error().full_text();
    EXPECT_EQ(*read, line);
  }
}

TEST(PipedChild, AnswersWhatItIsSentLineByLine) {
  PipedChild child = start_shell("while read line; do echo \"got $line\"; done");
  for (const std::string word : {"a", "b"}) {
    ASSERT_TRUE(child.write_all(word + "\n"));
    EXPECT_EQ(child.read_line().value_or("error"), "got " + word + "\n");
  }
}

TEST(PipedChild, WritingToAChildThatClosedItsInputFailsWithBrokenPipe) {
  // (A child that just ended may release its input a moment after its output, so the
  // child here closes its input first and says so.)
  PipedChild child = start_shell("exec 0<&-; echo closed; exec sleep 60");
  EXPECT_EQ(child.read_line().value_or("error"), "closed\n");
  Status written = child.write_all("a line\n");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().plain_text(), "Broken pipe (os error 32)");
}

TEST(PipedChild, DroppingKillsAndWaitsForTheChild) {
  pid_t pid = 0;
  {
    PipedChild child = start_shell("exec sleep 60");
    pid = child.pid();
    EXPECT_FALSE(reaped(pid));
  }
  EXPECT_TRUE(reaped(pid));
}

TEST(PipedChild, AReleasedChildEndsWithItsInputAndIsWaitedFor) {
  PipedChild child = start_shell("cat > /dev/null");
  const pid_t pid = child.pid();
  child.release();
  EXPECT_TRUE(gone_within_seconds(pid)) << "the child is still there (a zombie?)";
}

TEST(PipedChild, AProgramThatDoesNotExistFailsToStart) {
  const std::vector<std::string> argv{"/nonexistent/program"};
  Result<PipedChild> child = PipedChild::start(argv);
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().plain_text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace sorvi::video
