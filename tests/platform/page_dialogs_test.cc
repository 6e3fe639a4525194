#include "platform/page_dialogs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <future>

namespace sorvi::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The box a page received: its id, or none when the frame is no box.
std::optional<ShellDialog> box_of(const std::optional<std::string>& frame) {
  if (!frame || !frame->starts_with("event: shell-dialog\n")) return std::nullopt;
  const std::size_t data = frame->find("data: ") + 6;
  Result<ShellDialog> box = read_json_text<ShellDialog>(frame->substr(data, frame->find('\n', data) - data));
  if (!box) return std::nullopt;
  return *box;
}

struct Pages {
  std::shared_ptr<EventBroadcaster> events = std::make_shared<EventBroadcaster>();
  PageDialogs dialogs;

  explicit Pages(HeadlessAnswers answers = {}, PageDialogsOptions options = {})
      : dialogs(events, std::make_shared<HeadlessDialogs>(std::move(answers)), options) {}
};

TEST(PageDialogs, WithoutAPageBoxesGoToTheFallbackAtOnce) {
  Pages pages;
  pages.dialogs.message(MessageKind::kError, "Sorvi", "Build moments failed");
  EXPECT_FALSE(pages.dialogs.confirm(MessageKind::kWarning, "Sorvi", "Remove?"));
  // Nothing waits for an answer.
  EXPECT_FALSE(pages.dialogs.answer(1, true));
}

TEST(PageDialogs, AMessageWaitsUntilThePageDismissesItAndAReloadedPageStillGetsIt) {
  Pages pages;
  auto first = pages.events->subscribe();
  std::future<void> shown = std::async(std::launch::async, [&] {
    pages.dialogs.message(MessageKind::kError, "Sorvi", "Build moments failed: no model");
  });
  const std::optional<ShellDialog> box = box_of(first->next(seconds(30)));
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->kind, "error");
  EXPECT_EQ(box->message, "Build moments failed: no model");
  EXPECT_FALSE(box->question);

  // A page that starts listening while the box waits gets it first.
  auto reloaded = pages.events->subscribe();
  EXPECT_EQ(box_of(reloaded->next(milliseconds(0)))->id, box->id);
  EXPECT_EQ(shown.wait_for(milliseconds(50)), std::future_status::timeout);

  EXPECT_TRUE(pages.dialogs.answer(box->id, true));
  shown.get();
  const std::string closing = sse_frame("shell-dialog-closed", fmt::format(R"({{"id":{},"answer":true}})", box->id));
  EXPECT_EQ(reloaded->next(seconds(30)), closing);
  // Closed, the box is no longer held; its closing is, for a page that was away.
  auto later = pages.events->subscribe();
  EXPECT_EQ(later->next(milliseconds(0)), closing);
  EXPECT_EQ(later->next(milliseconds(0)), std::nullopt);
}

TEST(PageDialogs, QuestionsTakeThePagesAnswerOrTheOneSetInAdvance) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    Pages pages;
    auto page = pages.events->subscribe();
    std::future<bool> asked = std::async(std::launch::async, [&] {
      return pages.dialogs.confirm(MessageKind::kWarning, "Sorvi", "Archive 3 files?");
    });
    const std::optional<ShellDialog> box = box_of(page->next(seconds(30)));
    ASSERT_TRUE(box.has_value());
    EXPECT_TRUE(box->question);
    EXPECT_TRUE(pages.dialogs.answer(box->id, yes));
    EXPECT_FALSE(pages.dialogs.answer(box->id, !yes));  // the first answer stands
    EXPECT_EQ(asked.get(), yes);
  }

  Pages scripted(HeadlessAnswers{.confirm = true});
  auto page = scripted.events->subscribe();
  EXPECT_TRUE(scripted.dialogs.confirm(MessageKind::kWarning, "Sorvi", "Archive 3 files?"));
  EXPECT_EQ(page->next(milliseconds(0)), std::nullopt);
}

TEST(PageDialogs, AQuestionNoPageCameBackForIsAnsweredNo) {
  Pages pages({}, {.grace = milliseconds(50), .check_every = milliseconds(5)});
  auto page = pages.events->subscribe();
  std::future<bool> asked = std::async(std::launch::async, [&] {
    return pages.dialogs.confirm(MessageKind::kWarning, "Sorvi", "Remove the folder?");
  });
  ASSERT_TRUE(box_of(page->next(seconds(30))).has_value());
  page.reset();  // the browser was closed
  EXPECT_FALSE(asked.get());
}

}  // namespace
}  // namespace sorvi::platform

namespace sorvi::platform {
namespace {

// Under `sorvi serve` each box a page raised held one of the door's threads until it was
// answered, and each tab raised its own box for every warning: enough of them and the
// door answered nothing, the answers to the boxes included.
TEST(PageDialogs, BoxesThePageOpensWaitWithoutAThreadAreMergedAndCapped) {
  Pages pages;
  auto first_tab = pages.events->subscribe();
  auto second_tab = pages.events->subscribe();
  std::vector<std::optional<bool>> heard;
  const auto asker = [&heard](std::optional<bool> answer) { heard.push_back(answer); };

  // The same warning from two tabs is one box; a question is never merged.
  const auto warning = pages.dialogs.open(MessageKind::kWarning, "Sorvi", "3 files stayed", false, asker);
  const auto again = pages.dialogs.open(MessageKind::kWarning, "Sorvi", "3 files stayed", false, asker);
  const auto question = pages.dialogs.open(MessageKind::kWarning, "Sorvi", "3 files stayed", true, asker);
  ASSERT_TRUE(warning && again && question);
  EXPECT_TRUE(warning->waiting);
  EXPECT_EQ(again->id, warning->id);
  EXPECT_NE(question->id, warning->id);
  for (auto* tab : {&first_tab, &second_tab}) {
    EXPECT_EQ(box_of((*tab)->next(milliseconds(0)))->id, warning->id);
    EXPECT_EQ(box_of((*tab)->next(milliseconds(0)))->id, question->id);
  }

  // Up to the cap, then refused, while answers still get through.
  std::vector<std::uint64_t> ids{warning->id, question->id};
  for (std::size_t i = ids.size(); i < kMaxWaitingBoxes; ++i) {
    const auto opened = pages.dialogs.open(MessageKind::kInfo, "Sorvi", fmt::format("note {}", i), false);
    ASSERT_TRUE(opened.has_value());
    ids.push_back(opened->id);
  }
  const auto refused = pages.dialogs.open(MessageKind::kInfo, "Sorvi", "one too many", false);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kTooManyBoxesText);
  EXPECT_FALSE(pages.dialogs.confirm(MessageKind::kWarning, "Sorvi", "Remove?"));

  EXPECT_TRUE(pages.dialogs.answer(warning->id, true));
  EXPECT_TRUE(pages.dialogs.answer(question->id, false));
  // Both askers of the merged box, then the question's.
  EXPECT_EQ(heard, (std::vector<std::optional<bool>>{true, true, false}));
  EXPECT_TRUE(pages.dialogs.open(MessageKind::kInfo, "Sorvi", "room again", false).has_value());
}

TEST(PageDialogs, ABoxThePageOpensWithNoPageOrAPresetAnswerIsAnsweredAtOnce) {
  Pages alone;
  const auto unheard = alone.dialogs.open(MessageKind::kInfo, "Sorvi", "Done", false);
  ASSERT_TRUE(unheard.has_value());
  EXPECT_FALSE(unheard->waiting);
  EXPECT_EQ(unheard->answer, std::nullopt);

  Pages scripted(HeadlessAnswers{.confirm = true});
  auto page = scripted.events->subscribe();
  const auto preset = scripted.dialogs.open(MessageKind::kWarning, "Sorvi", "Archive?", true);
  ASSERT_TRUE(preset.has_value());
  EXPECT_FALSE(preset->waiting);
  EXPECT_EQ(preset->answer, true);
  EXPECT_EQ(page->next(milliseconds(0)), std::nullopt);
}

}  // namespace
}  // namespace sorvi::platform
