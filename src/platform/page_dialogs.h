#pragma once
// The shell's message boxes and questions shown in the page, for the browser door
// (`sorvi serve`), where no window of ours could hold a native box: a box is sent to
// the pages as the event "shell-dialog" and waits until a page answers it through the
// door (LoopbackDoor, POST /dialog/answer); then every page hears "shell-dialog-closed"
// with the answer, so a second tab closes its copy. A box is held for pages that start
// listening while it waits (a reloaded page still gets it); a closing is held a while
// for a page whose event stream was away when it came.
//
// Boxes the page itself asks for (POST /dialog/open) are opened with open() and hold no
// thread while they wait: the page that asked hears the answer in "shell-dialog-closed".
// A message the same as one already waiting (kind, title and text) joins it: two tabs
// that report the same warning show one box. At most kMaxWaitingBoxes wait at once; a
// box beyond them is refused with kTooManyBoxesText and goes to the fallback (standard
// error). Boxes the core asks for (message(), confirm()) block the thread that asks.
//
// Where no page listens when a box opens (the door alone with no browser, a panic before
// the first page), the box goes to the fallback dialogs: standard error, and for a
// question No unless an answer was set. Where every page stops listening while it
// waits, it waits a grace period for a page to come back (a reload, a stream that
// reconnects), then goes to the fallback in the same way. A question whose answer was
// set in advance (SORVI_HEADLESS_CONFIRM, for scripted runs) is answered at once. The
// folder picker is the fallback's.
//
// Safe for concurrent use. Destruction answers the boxes still waiting as unanswered.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json_codec.h"
#include "platform/event_broadcaster.h"
#include "platform/headless_dialogs.h"

namespace sorvi::platform {

inline constexpr std::string_view kShellDialogEvent = "shell-dialog";
inline constexpr std::string_view kShellDialogClosedEvent = "shell-dialog-closed";

// Boxes waiting for an answer at once, at most.
inline constexpr std::size_t kMaxWaitingBoxes = 8;
inline constexpr std::string_view kTooManyBoxesText =
    "too many boxes are waiting for an answer: answer those shown first";

// Payload of "shell-dialog": a box with an OK button, or (question) with Yes and No.
struct ShellDialog {
  std::uint64_t id = 0;
  std::string kind;  // "info", "warning" or "error"
  std::string title;
  std::string message;
  bool question = false;
};

// Payload of "shell-dialog-closed": the box and its answer (true for OK and Yes); none
// when no page answered it (it went to the fallback).
struct ShellDialogClosed {
  std::uint64_t id = 0;
  std::optional<bool> answer;
};

// The body of POST /dialog/answer: the box and its answer (true for OK and Yes).
struct ShellDialogAnswer {
  std::uint64_t id = 0;
  bool answer = false;
};

// The body of POST /dialog/open: a box the page asks for.
struct ShellDialogRequest {
  std::string title = "Sorvi";
  std::string message;
  std::string kind = "info";
  bool question = false;
};

// The answer to POST /dialog/open: the box the page waits for, or (not `waiting`) the
// answer already given: a question answered in advance, or a box no page listens for
// (none for a message, as for one no page answered).
struct ShellDialogOpened {
  std::uint64_t id = 0;
  bool waiting = false;
  std::optional<bool> answer;
};

struct PageDialogsOptions {
  // How long a box waits for a page to listen again once none does.
  std::chrono::milliseconds grace{10'000};
  // How often the waiting boxes look whether any page still listens.
  std::chrono::milliseconds check_every{250};
};

class PageDialogs : public NativeDialogs {
 public:
  // Told the answer of a box: true for OK and Yes, false for No, none when no page
  // answered it.
  using Answered = std::function<void(std::optional<bool>)>;

  PageDialogs(std::shared_ptr<EventBroadcaster> pages, std::shared_ptr<HeadlessDialogs> fallback,
              PageDialogsOptions options = {});
  ~PageDialogs() override;
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;

  void message(MessageKind kind, const std::string& title, const std::string& body) override;
  bool confirm(MessageKind kind, const std::string& title, const std::string& body) override;
  std::optional<std::string> pick_folder(const std::string& title) override;

  // Opens a box in the pages and returns at once. A box that waits gets `answered`
  // called once with its answer, on the thread of the page's answer (or of the grace
  // period's end, or of destruction); a question answered in advance, or a box no page
  // listens for, is answered before it returns (the fallback's answer), `answered`
  // unused. Refused with kTooManyBoxesText when kMaxWaitingBoxes already wait: a
  // message is then written to the fallback, so that its text is not lost.
  std::expected<ShellDialogOpened, std::string> open(MessageKind kind, const std::string& title,
                                                     const std::string& body, bool question,
                                                     Answered answered = {});

  // A page's answer to a waiting box; false when no box of that id waits.
  bool answer(std::uint64_t id, bool yes);

 private:
  struct Box {
    ShellDialog shown;
    MessageKind kind = MessageKind::kInfo;
    std::vector<Answered> answered;  // every asker merged into the box
  };

  // The fallback's answer to a box no page answers: its answer to a question, none for
  // a message.
  std::optional<bool> fall_back(const Box& box);
  // Closes the box with the page's answer, or the fallback's for none: no longer held,
  // the pages told, every asker answered. Called without mutex_ held; `box` has left
  // waiting_.
  void close(Box box, std::optional<bool> page_answer);
  // Closes the boxes no page came back for; on the sweeper's thread.
  void sweep();

  const std::shared_ptr<EventBroadcaster> pages_;
  const std::shared_ptr<HeadlessDialogs> fallback_;
  const PageDialogsOptions options_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t last_id_ = 0;             // guarded by mutex_
  std::map<std::uint64_t, Box> waiting_;  // guarded by mutex_
  std::deque<std::string> closings_;      // guarded by mutex_: keys of closings still held
  bool stopping_ = false;                 // guarded by mutex_

  // Last: it uses the members above.
  std::jthread sweeper_;
};

}  // namespace sorvi::platform

namespace sorvi {

template <>
struct JsonRecord<platform::ShellDialog> {
  static constexpr std::string_view kName = "ShellDialog";
  static constexpr auto kFields = std::make_tuple(
      field("id", &platform::ShellDialog::id), field("kind", &platform::ShellDialog::kind),
      field("title", &platform::ShellDialog::title),
      field("message", &platform::ShellDialog::message),
      field("question", &platform::ShellDialog::question));
};

template <>
struct JsonRecord<platform::ShellDialogClosed> {
  static constexpr std::string_view kName = "ShellDialogClosed";
  static constexpr auto kFields =
      std::make_tuple(field("id", &platform::ShellDialogClosed::id),
                      field("answer", &platform::ShellDialogClosed::answer));
};

template <>
struct JsonRecord<platform::ShellDialogAnswer> {
  static constexpr std::string_view kName = "ShellDialogAnswer";
  static constexpr auto kFields =
      std::make_tuple(field("id", &platform::ShellDialogAnswer::id),
                      field("answer", &platform::ShellDialogAnswer::answer));
};

template <>
struct JsonRecord<platform::ShellDialogRequest> {
  static constexpr std::string_view kName = "ShellDialogRequest";
  static constexpr auto kFields =
      std::make_tuple(field("title", &platform::ShellDialogRequest::title).defaulted(),
                      field("message", &platform::ShellDialogRequest::message),
                      field("kind", &platform::ShellDialogRequest::kind).defaulted(),
                      field("question", &platform::ShellDialogRequest::question).defaulted());
};

template <>
struct JsonRecord<platform::ShellDialogOpened> {
  static constexpr std::string_view kName = "ShellDialogOpened";
  static constexpr auto kFields =
      std::make_tuple(field("id", &platform::ShellDialogOpened::id),
                      field("waiting", &platform::ShellDialogOpened::waiting),
                      field("answer", &platform::ShellDialogOpened::answer));
};

}  // namespace sorvi
