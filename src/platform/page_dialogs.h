#pragma once
// The shell's message boxes and questions shown in the page, for the browser door
// (`sorvi serve`), where no window of ours could hold a native box: a box is sent to
// the pages as the event "shell-dialog" and waits until a page answers it through the
// door (LoopbackDoor, POST /dialog/answer); then every page hears "shell-dialog-closed",
// so a second tab closes its copy. A box is held for pages that start listening while
// it waits (a reloaded page still gets it).
//
// Where no page listens when a box opens (the door alone with no browser, a panic before
// the first page), the box goes to the fallback dialogs: standard error, and for a
// question No unless an answer was set. Where every page stops listening while it
// waits, it waits a grace period for a page to come back (a reload, a stream that
// reconnects), then goes to the fallback in the same way. A question whose answer was
// set in advance (SORVI_HEADLESS_CONFIRM, for scripted runs) is answered at once. The
// folder picker is the fallback's.
//
// Safe for concurrent use: each box blocks only the thread that opened it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/json_codec.h"
#include "platform/event_broadcaster.h"
#include "platform/headless_dialogs.h"

namespace sorvi::platform {

inline constexpr std::string_view kShellDialogEvent = "shell-dialog";
inline constexpr std::string_view kShellDialogClosedEvent = "shell-dialog-closed";

// Payload of "shell-dialog": a box with an OK button, or (question) with Yes and No.
struct ShellDialog {
  std::uint64_t id = 0;
  std::string kind;  // "info", "warning" or "error"
  std::string title;
  std::string message;
  bool question = false;
};

// Payload of "shell-dialog-closed".
struct ShellDialogClosed {
  std::uint64_t id = 0;
};

// The body of POST /dialog/answer: the box and its answer (true for OK and Yes).
struct ShellDialogAnswer {
  std::uint64_t id = 0;
  bool answer = false;
};

struct PageDialogsOptions {
  // How long a box waits for a page to listen again once none does.
  std::chrono::milliseconds grace{10'000};
  // How often a waiting box looks whether any page still listens.
  std::chrono::milliseconds check_every{250};
};

class PageDialogs : public NativeDialogs {
 public:
  PageDialogs(std::shared_ptr<EventBroadcaster> pages, std::shared_ptr<HeadlessDialogs> fallback,
              PageDialogsOptions options = {})
      : pages_(std::move(pages)), fallback_(std::move(fallback)), options_(options) {}

  void message(MessageKind kind, const std::string& title, const std::string& body) override;
  bool confirm(MessageKind kind, const std::string& title, const std::string& body) override;
  std::optional<std::string> pick_folder(const std::string& title) override;

  // A page's answer to a waiting box; false when no box of that id waits.
  bool answer(std::uint64_t id, bool yes);

 private:
  // Shows the box in the pages and waits for its answer; none when no page listens when
  // it opens, or none came back within the grace period after the last one left.
  std::optional<bool> ask(MessageKind kind, const std::string& title, const std::string& body,
                          bool question);

  const std::shared_ptr<EventBroadcaster> pages_;
  const std::shared_ptr<HeadlessDialogs> fallback_;
  const PageDialogsOptions options_;

  std::mutex mutex_;
  std::condition_variable answered_;
  std::uint64_t last_id_ = 0;                             // guarded by mutex_
  std::map<std::uint64_t, std::optional<bool>> waiting_;  // guarded by mutex_: id -> answer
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
  static constexpr auto kFields = std::make_tuple(field("id", &platform::ShellDialogClosed::id));
};

template <>
struct JsonRecord<platform::ShellDialogAnswer> {
  static constexpr std::string_view kName = "ShellDialogAnswer";
  static constexpr auto kFields =
      std::make_tuple(field("id", &platform::ShellDialogAnswer::id),
                      field("answer", &platform::ShellDialogAnswer::answer));
};

}  // namespace sorvi
