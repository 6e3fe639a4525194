/*
 * Checks two halves of keeping a window on one port: a number stored in a folder is read back, and
 * a door asked for a given port takes it if it can. The doors are real listeners in this process,
 * so one that is kept alive makes its port busy for the next.
 */
#include "platform/window_port.h"

#include <gtest/gtest.h>

#include "config/embedded_assets.h"
#include "platform/fake_dispatcher.h"
#include "platform/loopback_door.h"
#include "testing/scratch_dir.h"

namespace sorvi::platform {
namespace {

using testing::ScratchDir;
using testing::write_file;

// The door gets a bare pointer to the dispatcher, so the tests declare the dispatcher before their
// doors. Calls meant for the main thread run at once on the calling thread.
Result<std::unique_ptr<LoopbackDoor>> start_door(app::CommandDispatcher& dispatcher,
                                                 LoopbackDoorOptions options) {
  LoopbackDoorParts parts{
      .dispatcher = &dispatcher,
      .post_to_main = [](std::function<void()> call) { call(); },
      .events = std::make_shared<EventBroadcaster>(),
      .scope = std::make_shared<const AssetScope>(std::vector<std::filesystem::path>{}),
      .plugins = std::make_shared<PluginCalls>(PluginServices{}),
      .assets = &config::embedded_assets(),
  };
  return LoopbackDoor::start(std::move(parts), options);
}

TEST(WindowPort, ThePortIsKeptBetweenLaunches) {
  ScratchDir dir;
  EXPECT_EQ(remembered_window_port(dir.path()), 0);
  remember_window_port(dir.path(), 41234);
  EXPECT_EQ(remembered_window_port(dir.path()), 41234);
  // 70000 is above the highest port, 65535, and "12x" must not be read as 12. Unusable text counts
  // as nothing remembered.
  for (const char* garbage : {"", "port", "70000", "12x", "-5"}) {
    write_file(dir / "window-port", garbage);
    EXPECT_EQ(remembered_window_port(dir.path()), 0) << garbage;
  }
}

TEST(WindowPort, TheDoorTakesTheSamePortAgainAndAnotherOnlyWhenItIsBusy) {
  testing::FakeDispatcher dispatcher;
  auto first = start_door(dispatcher, {});
  ASSERT_TRUE(first.has_value());
  const std::uint16_t port = (*first)->port();

  // Busy: the window takes another port, a door with a fixed port fails.
  auto window = start_door(dispatcher, {.port = port, .any_port_when_busy = true});
  ASSERT_TRUE(window.has_value());
  EXPECT_NE((*window)->port(), port);
  EXPECT_FALSE(start_door(dispatcher, {.port = port, .any_port_when_busy = false}).has_value());

  // Free again (the last launch ended): the same port, so the same origin.
  first->reset();
  auto next = start_door(dispatcher, {.port = port, .any_port_when_busy = true});
  ASSERT_TRUE(next.has_value());
  // Another port was allowed too, so equality shows that the wanted one is tried first.
  EXPECT_EQ((*next)->port(), port);
  EXPECT_EQ((*next)->origin(), "http://127.0.0.1:" + std::to_string(port));
}

}  // namespace
}  // namespace sorvi::platform
