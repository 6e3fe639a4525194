// The door of `sorvi serve` under connections that try to exhaust it: heads that
// trickle in a byte at a time, and heads far too large. While they run, the page must
// still be answered. The times and the memory are printed for the reader; only a hang
// fails the test.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/raw_connection.h"
#include "platform/serve_program.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::ScratchDir;
using testing::Program;
using testing::RawConnection;
using testing::Session;
using Clock = std::chrono::steady_clock;

// Only catches a hang; never a measure of speed.
constexpr auto kHang = std::chrono::seconds(30);

// What the door said on the connection before it ended it; empty while it is open.
struct Ended {
  bool ended = false;
  std::string said;
};

// Reads without waiting; marks the connection ended at its end or a reset.
void take_answer(int fd, Ended& state) {
  char buffer[4096];
  while (true) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      state.said.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) state.ended = true;
    return;
  }
}

// The page, asked for as the window asks; its status, and how long the answer took.
std::pair<int, Clock::duration> ask_for_page(const Session& session) {
  httplib::Client client("127.0.0.1", session.port);
  client.set_connection_timeout(kHang);
  client.set_read_timeout(kHang);
  const Clock::time_point asked = Clock::now();
  const httplib::Result page = client.Get("/", {{"Cookie", session.cookie}});
  return {page ? page->status : -1, Clock::now() - asked};
}

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// "VmHWM" of a process: the most memory it has held, in kB.
std::string peak_memory(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return line.substr(6);
  }
  return "unknown";
}

class DoorLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> address = program.address();
    ASSERT_TRUE(address.has_value()) << program.errors();
    session = std::make_unique<Session>(*address);
    ASSERT_FALSE(session->cookie.empty());
  }

  ScratchDir scratch;
  Program program{scratch, "door", {"serve", "--data-dir", (scratch / "data").string()}};
  std::unique_ptr<Session> session;
};

// Seventy connections that sent a header byte a second once held every thread of the
// door, and the page froze without any of them knowing the token.
TEST_F(DoorLimits, HeadsThatTrickleInNeitherFreezeThePageNorStayForever) {
  constexpr int kSlow = 70;
  std::vector<std::unique_ptr<RawConnection>> slow;
  std::vector<Ended> states(kSlow);
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(session->port));
    slow.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
  }
  // One more header byte a second on each, until the door has ended every one.
  std::mutex round_mutex;
  std::condition_variable round_done;
  int rounds = 0;  // guarded by round_mutex
  std::thread trickle([&] {
    const Clock::time_point until = Clock::now() + kHang;
    while (Clock::now() < until) {
      bool any_open = false;
      for (int i = 0; i < kSlow; ++i) {
        if (!states[i].ended) take_answer(slow[i]->fd(), states[i]);
        if (states[i].ended) continue;
        any_open = true;
        if (!slow[i]->send("a")) states[i].ended = true;
      }
      {
        std::lock_guard lock(round_mutex);
        ++rounds;
      }
      round_done.notify_all();
      if (!any_open) return;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  });

  // The page is asked for once every head has trickled on twice: each is under way.
  {
    std::unique_lock lock(round_mutex);
    round_done.wait_for(lock, kHang, [&] { return rounds >= 2; });
  }
  const auto [status, took] = ask_for_page(*session);
  EXPECT_EQ(status, 200);
  fmt::print("page answered in {:.1f} ms beside {} connections trickling their heads\n",
             milliseconds(took), kSlow);

  trickle.join();
  int timed_out = 0;
  for (int i = 0; i < kSlow; ++i) {
    EXPECT_TRUE(states[i].ended) << "connection " << i << " was still open";
    timed_out += states[i].said.starts_with("HTTP/1.1 408 ");
  }
  EXPECT_EQ(timed_out, kSlow);
}

// Headers of hundreds of megabytes were read whole before the 403: four such requests
// took the door from 0.6 GB to 3.4 GB.
TEST_F(DoorLimits, HugeHeadsAreRefusedEarlyAndThePageStaysAnswered) {
  constexpr int kHuge = 4;
  constexpr std::size_t kGiveUpAfter = 256 * 1024 * 1024;
  const std::string line = "X-Pad: " + std::string(1000, 'p') + "\r\n";
  std::vector<std::size_t> sent(kHuge, 0);
  std::vector<std::thread> senders;
  for (int i = 0; i < kHuge; ++i) {
    senders.emplace_back([&, i] {
      RawConnection huge(session->port);
      huge.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
      // A door that stops reading without closing leaves this send waiting: a hang.
      timeval patience{static_cast<time_t>(kHang.count()), 0};
      ::setsockopt(huge.fd(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
      while (sent[i] < kGiveUpAfter && huge.send(line)) sent[i] += line.size();
      if (sent[i] < kGiveUpAfter) {
        EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << "the door left the connection open";
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  for (int i = 0; i < kHuge; ++i) {
    EXPECT_LT(sent[i], kGiveUpAfter) << "the door read a head of " << sent[i] << " bytes";
    fmt::print("connection {}: the door ended it after {} KiB of head had been sent\n", i,
               sent[i] / 1024);
  }
  const auto [status, took] = ask_for_page(*session);
  EXPECT_EQ(status, 200);
  fmt::print("page answered in {:.1f} ms afterwards; the door's peak memory:{}\n",
             milliseconds(took), peak_memory(program.pid()));
}

}  // namespace
}  // namespace sorvi::platform
