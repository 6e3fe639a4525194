#include "core/scan/library_turn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

#include "core/scan/base_media_item.h"
#include "core/scan/scan_fixtures.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether the future is still waiting a while after it began: for turns that must not be
// had yet. A wait that ends later shows as a failure of the check after it.
template <class T>
bool still_waiting(std::future<T>& future) {
  return future.wait_for(200ms) == std::future_status::timeout;
}

class LibraryTurnTest : public ::testing::Test {
 protected:
  std::future<bool> scan_turn() {
    return std::async(std::launch::async, [this] {
      Result<LibraryTurn> turn = LibraryTurn::for_scan(catalogue_);
      return turn.has_value();
    });
  }

  std::optional<LibraryTurn> operation_turn(std::chrono::milliseconds patience = 0ms) {
    Result<std::optional<LibraryTurn>> turn = LibraryTurn::for_operation(catalogue_, patience);
    EXPECT_TRUE(turn) << turn.error().full_text();
    return turn ? std::move(*turn) : std::nullopt;
  }

  testing::ScratchDir dir_;
  const fs::path catalogue_ = dir_.path() / "sorvi.db";
};

TEST_F(LibraryTurnTest, AScanWaitsWhileAnOperationHasTheLibrary) {
  std::optional<LibraryTurn> operation = operation_turn();
  ASSERT_TRUE(operation);
  EXPECT_FALSE(operation_turn()) << "one operation at a time";
  std::future<bool> scan = scan_turn();
  EXPECT_TRUE(still_waiting(scan));
  operation.reset();
  EXPECT_TRUE(scan.get());
}

TEST_F(LibraryTurnTest, AnOperationGoesBeforeTheScansNextStretch) {
  Result<LibraryTurn> stretch = LibraryTurn::for_scan(catalogue_);
  ASSERT_TRUE(stretch);
  std::future<std::optional<LibraryTurn>> operation = std::async(
      std::launch::async, [this] { return operation_turn(std::chrono::minutes(1)); });
  EXPECT_TRUE(still_waiting(operation));
  // The scan's next stretch queues behind the waiting operation.
  std::future<bool> next_stretch = scan_turn();
  EXPECT_TRUE(still_waiting(next_stretch));
  stretch = fail("ended");
  std::optional<LibraryTurn> had = operation.get();
  ASSERT_TRUE(had);
  EXPECT_TRUE(still_waiting(next_stretch));
  had.reset();
  EXPECT_TRUE(next_stretch.get());
}

// Trying for the turn, as the operations list does, waited for a scan's stretch without
// bound, and the stretch that settled moved files hashed each of them meanwhile.
TEST_F(LibraryTurnTest, TryingForTheTurnDuringAScansStretchAnswersAtOnce) {
  Result<LibraryTurn> stretch = LibraryTurn::for_scan(catalogue_);
  ASSERT_TRUE(stretch);
  std::future<bool> tried = std::async(std::launch::async, [this] {
    return operation_turn().has_value();
  });
  // A guard against a hang, not a measurement.
  ASSERT_EQ(tried.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_FALSE(tried.get());
  // Tried, it leaves the scan's next stretch free to come.
  EXPECT_TRUE(scan_turn().get());
  stretch = fail("ended");
  EXPECT_TRUE(operation_turn());
}

TEST_F(LibraryTurnTest, ScansShareTheLibraryAndACatalogueInMemoryNeedsNoTurns) {
  Result<LibraryTurn> first = LibraryTurn::for_scan(catalogue_);
  ASSERT_TRUE(first);
  std::future<bool> second = scan_turn();
  EXPECT_TRUE(second.get());
  Result<std::optional<LibraryTurn>> in_memory = LibraryTurn::for_operation({}, 0ms);
  ASSERT_TRUE(in_memory);
  EXPECT_TRUE(in_memory->has_value());
  EXPECT_TRUE(LibraryTurn::for_scan({}));
}

TEST(StillAsRead, OnlyTheFileAsItWasRead) {
  testing::ScratchDir dir;
  const fs::path photo = dir.path() / "a.jpg";
  testing::write_file(photo, "first");
  Result<MediaItem> read = base_media_item_for_path(photo);
  ASSERT_TRUE(read);
  EXPECT_TRUE(still_as_read(*read));
  testing::write_file(photo, "written again, longer");
  EXPECT_FALSE(still_as_read(*read)) << "changed";
  fs::remove(photo);
  EXPECT_FALSE(still_as_read(*read)) << "gone";
}

}  // namespace
}  // namespace sorvi::scan
