/*
 * Checks the wire format of a server-sent event, then how subscribers' separate frame queues fill
 * as events are emitted, drain through next(), and end on close or overflow.
 */
#include "platform/event_broadcaster.h"

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

using std::chrono::milliseconds;

TEST(EventBroadcaster, FramesAreServerSentEvents) {
  EXPECT_EQ(sse_frame("scan-done", R"({"total":3})"), "event: scan-done\ndata: {\"total\":3}\n\n");
  // A payload with line breaks keeps one data line per line.
  EXPECT_EQ(sse_frame("x", "{\n\"a\":1\n}"), "event: x\ndata: {\ndata: \"a\":1\ndata: }\n\n");
}

TEST(EventBroadcaster, EveryListenerGetsEveryEventInOrder) {
  EventBroadcaster events;
  auto first = events.subscribe();
  (void)events.emit("a", "1");
  // Joins after "a" was emitted, so its first frame is "b": earlier events are not replayed.
  auto second = events.subscribe();
  (void)events.emit("b", "2");

  EXPECT_EQ(first->next(milliseconds(0)), sse_frame("a", "1"));
  EXPECT_EQ(first->next(milliseconds(0)), sse_frame("b", "2"));
  EXPECT_EQ(second->next(milliseconds(0)), sse_frame("b", "2"));
  EXPECT_EQ(second->next(milliseconds(0)), std::nullopt);

  second.reset();  // a gone listener is simply skipped
  EXPECT_TRUE(events.emit("c", "3").has_value());
  events.close();
  // The frame for "c" was never read, yet closing already marks the listener ended.
  EXPECT_TRUE(first->ended());
  EXPECT_TRUE(events.subscribe()->ended());
}

TEST(EventBroadcaster, AListenerThatFallsBehindIsDroppedWithoutHoldingUpOthers) {
  EventBroadcaster events;
  auto stalled = events.subscribe();
  auto reader = events.subscribe();
  // The inclusive bound emits kMaxQueuedFrames + 1 events, one more than the unread queue may
  // hold, while reader drains its frame each turn.
  for (std::size_t i = 0; i <= EventBroadcaster::kMaxQueuedFrames; ++i) {
    (void)events.emit("tick", std::to_string(i));
    ASSERT_TRUE(reader->next(milliseconds(0)).has_value());
  }
  EXPECT_TRUE(stalled->ended());
  // Being dropped also discards the backlog: none of the frames queued earlier can be read.
  EXPECT_EQ(stalled->next(milliseconds(0)), std::nullopt);
  EXPECT_FALSE(reader->ended());
}

}  // namespace
}  // namespace sorvi::platform
