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
  EXPECT_EQ(reloaded->next(seconds(30)), sse_frame("shell-dialog-closed", fmt::format(R"({{"id":{}}})", box->id)));
  // Closed, it is no longer held.
  EXPECT_EQ(pages.events->subscribe()->next(milliseconds(0)), std::nullopt);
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
