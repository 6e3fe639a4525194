/*
 * Exercises panics, the boundary that catches them and the flags that let one job run at a time.
 * PanicRecorder installs a hook that serves all threads and stores each report under a mutex, so a
 * test can read what another thread's panic left. run_catching_panic hands the caught panic back
 * as an optional, empty when the job ended normally. The flag tests combine both: a panic must
 * still release the claim.
 */
#include "base/panic.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/job_flags.h"

namespace sorvi {
namespace {

// Installs a hook that records panics for the length of a test.
class PanicRecorder {
 public:
  PanicRecorder() {
    // The hook keeps a pointer to this recorder, so the destructor takes it out again; a panic
    // after that must not reach the dead object.
    set_panic_hook([this](const PanicInfo& info) {
      {
        // Held only for the push, so that a waiter woken by the notify below does not run into a
        // mutex still held here.
        std::lock_guard lock(mutex_);
        reports_.push_back(info.report_text());
      }
      reported_.notify_all();
    });
  }
  ~PanicRecorder() { set_panic_hook(nullptr); }

  std::vector<std::string> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  // The reports once there are `count` of them, or as many as came within a minute.
  std::vector<std::string> wait_for_reports(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is tested under the lock before any waiting, so a report that came before this
    // call counts too. On a timeout the shorter list is returned and the caller's size check
    // fails.
    reported_.wait_for(lock, std::chrono::minutes(1), [&] { return reports_.size() >= count; });
    return reports_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable reported_;
  std::vector<std::string> reports_;
};

TEST(Panic, ReportTextNamesTheLocationAndTheMessage) {
  PanicInfo info{"src/x.cc", 12, 5, "boom"};
  EXPECT_EQ(info.report_text(), "panicked at src/x.cc:12:5:\nboom");
  info.message.reset();
  EXPECT_EQ(info.report_text(), "panicked at src/x.cc:12:5");
}

TEST(Panic, BoundaryHandsPanicsAndStrayExceptionsToTheHook) {
  PanicRecorder recorder;
  const auto caught = run_catching_panic([] { panic("invariant broken"); });
  ASSERT_TRUE(caught.has_value());
  EXPECT_EQ(caught->message, "invariant broken");
  EXPECT_NE(caught->file.find("panic_test.cc"), std::string::npos);

  const auto stray = run_catching_panic([] { throw std::runtime_error("stray"); });
  EXPECT_EQ(stray->message, "stray");
  EXPECT_EQ(run_catching_panic([] {}), std::nullopt);
  // Two reports for three runs: the one that ended normally never reached the hook.
  EXPECT_EQ(recorder.reports().size(), 2u);
}

TEST(Panic, APanicInADetachedThreadEndsOnlyThatThread) {
  PanicRecorder recorder;
  // The detached thread writes to this variable of the test's frame and can't be joined, so
  // waiting for its report is what keeps the frame in place meanwhile.
  std::atomic<bool> unwound{false};
  spawn_detached([&] {
    struct Unwound {
      std::atomic<bool>& f;
      ~Unwound() { f = true; }
    } mark{unwound};
    panic("thread failed");
  });
  const std::vector<std::string> reports = recorder.wait_for_reports(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("thread failed"), std::string::npos);
  // The thread's stack was unwound before the report, and this thread lives on.
  EXPECT_TRUE(unwound);
}

TEST(JobFlag, OnlyOneClaimWinsAndTheReleaseClearsEvenWhenTheJobThrows) {
  JobFlag flag;
  EXPECT_TRUE(flag.try_claim());
  EXPECT_FALSE(flag.try_claim());
  flag.clear();

  PanicRecorder recorder;
  ASSERT_TRUE(flag.try_claim());
  run_catching_panic([&] {
    // Its destructor clears the flag while the panic unwinds this lambda, so the flag is already
    // free when run_catching_panic returns.
    JobFlagRelease release(flag);
    panic("job failed");
  });
  EXPECT_FALSE(flag.is_set());
  EXPECT_TRUE(flag.try_claim());
}

TEST(JobFlag, ConcurrentClaimsHaveExactlyOneWinner) {
  JobFlag flag;
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // No thread clears the flag, so however the eight interleave, one adds 1 and seven add 0.
    threads.emplace_back([&] { winners += flag.try_claim() ? 1 : 0; });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners, 1);
}

TEST(JobFlag, ProcessWideFlagsAreDistinct) {
  // Addresses are compared because each function returns a reference: separate flags let a scan
  // and an enrichment run together, while repeated calls must reach the same flag or claims would
  // not exclude each other.
  EXPECT_NE(&scan_running_flag(), &enrichment_running_flag());
  EXPECT_NE(&scan_running_flag(), &ai_prefetch_running_flag());
  EXPECT_EQ(&scan_running_flag(), &scan_running_flag());
}

}  // namespace
}  // namespace sorvi
