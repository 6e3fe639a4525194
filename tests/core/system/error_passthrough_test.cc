#include "core/system/error_passthrough.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvi::system {
namespace {

// A passthrough whose passed-on text is recorded, one entry per write.
struct Recorded {
  std::vector<std::string> writes;
  ErrorPassthrough passthrough;

  Recorded(std::size_t budget, std::size_t tail_bytes)
      : passthrough("[test] child", budget, tail_bytes,
                    [this](std::string_view text) { writes.emplace_back(text); }) {}

  std::string all() const {
    std::string text;
    for (const std::string& write : writes) text += write;
    return text;
  }
};

// Lines are passed on whole however the pipe cut them, until the budget would be
// passed; then one line says so, the rest is counted, and the end says how much went.
TEST(ErrorPassthrough, PassesWholeLinesWithinTheBudgetAndCountsTheRest) {
  Recorded r(/*budget=*/20, /*tail_bytes=*/1024);
  r.passthrough.take("one\ntw");
  r.passthrough.take("o\nthree\n");  // 4 + 4 + 6 = 14 bytes so far
  EXPECT_EQ(r.all(), "one\ntwo\nthree\n");
  r.passthrough.take("seven77\n");  // 22 would pass the budget: dropped
  r.passthrough.take("x\nlast without end");
  EXPECT_EQ(r.passthrough.dropped_bytes(), 10u);
  r.passthrough.end();
  r.passthrough.end();  // said once
  r.passthrough.take("after the end\n");
  EXPECT_EQ(r.all(),
            "one\ntwo\nthree\n"
            "[test] child: standard error passed 20 bytes; the rest of this run's is dropped\n"
            "[test] child: dropped 27 bytes of standard error\n");
  // Every line counts for the tail, the dropped ones too.
  EXPECT_EQ(r.passthrough.tail(), "one\ntwo\nthree\nseven77\nx\nlast without end\n");
}

TEST(ErrorPassthrough, KeepsTheLastLinesFromALineStart) {
  const struct {
    const char* name;
    std::vector<std::string> takes;
    bool ended;
    std::string tail;
  } cases[] = {
      {"nothing written", {}, true, ""},
      {"a line begun", {"half a li"}, false, "half a li"},
      {"the front cut off at a line start",
       {std::string(30, 'a') + "\n", "bbbbbbbbbb\n", "cccccccccc\n", "dddddddddd\n"},
       false,
       "cccccccccc\ndddddddddd\n"},
      {"no line feed in the tail", {std::string(70, 'z') + "\n"}, true,
       std::string(24, 'z') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded r(/*budget=*/1 << 20, /*tail_bytes=*/25);
    for (const std::string& bytes : c.takes) r.passthrough.take(bytes);
    if (c.ended) r.passthrough.end();
    EXPECT_EQ(r.passthrough.tail(), c.tail);
  }
}

// A line that never ends is passed on in pieces the size of the tail, so it cannot
// grow our memory either; a moved-from passthrough says nothing at its end.
TEST(ErrorPassthrough, ALineWithoutEndIsPassedOnInPieces) {
  Recorded r(/*budget=*/1 << 20, /*tail_bytes=*/8);
  r.passthrough.take("0123456789abcdef");
  EXPECT_EQ(r.all(), "0123456789abcdef\n");
  r.passthrough.take("012");
  ErrorPassthrough moved(std::move(r.passthrough));
  r.passthrough.end();
  EXPECT_EQ(r.all(), "0123456789abcdef\n");
  moved.end();
  EXPECT_EQ(r.all(), "0123456789abcdef\n012\n");
}

}  // namespace
}  // namespace sorvi::system
