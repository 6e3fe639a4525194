#include "base/panic.h"

#include <atomic>
#include <chrono>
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
    set_panic_hook([this](const PanicInfo& info) {
      std::lock_guard lock(mutex_);
      reports_.push_back(info.report_text());
    });
  }
  ~PanicRecorder() { set_panic_hook(nullptr); }

  std::vector<std::string> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  std::mutex mutex_;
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
  EXPECT_EQ(recorder.reports().size(), 2u);
}

TEST(Panic, APanicInADetachedThreadEndsOnlyThatThread) {
  PanicRecorder recorder;
  std::atomic<bool> finished{false};
  spawn_detached([&] {
    struct Finish {
      std::atomic<bool>& f;
      ~Finish() { f = true; }
    } finish{finished};
    panic("thread failed");
  });
  for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(recorder.reports().size(), 1u);
  EXPECT_NE(recorder.reports()[0].find("thread failed"), std::string::npos);
}

TEST(JobFlag, OnlyOneClaimWinsAndTheReleaseClearsEvenWhenTheJobThrows) {
  JobFlag flag;
  EXPECT_TRUE(flag.try_claim());
  EXPECT_FALSE(flag.try_claim());
  flag.clear();

  PanicRecorder recorder;
  ASSERT_TRUE(flag.try_claim());
  run_catching_panic([&] {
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
    threads.emplace_back([&] { winners += flag.try_claim() ? 1 : 0; });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners, 1);
}

TEST(JobFlag, ProcessWideFlagsAreDistinct) {
  EXPECT_NE(&scan_running_flag(), &enrichment_running_flag());
  EXPECT_NE(&scan_running_flag(), &ai_prefetch_running_flag());
  EXPECT_EQ(&scan_running_flag(), &scan_running_flag());
}

}  // namespace
}  // namespace sorvi
