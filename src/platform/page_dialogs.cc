/*
 * Keeps the waiting boxes in a map under one mutex and ends each of them through close(). open()
 * sends a box to the pages and stores it; a page's answer, the sweeper thread or the destructor
 * later takes it out of the map, and whichever removes it closes it, so a box is closed once.
 * Closing tells the pages and then runs the askers, which is what wakes a thread blocked in
 * message() or confirm().
 */
#include "platform/page_dialogs.h"

#include <fmt/format.h>

#include <future>
#include <utility>

namespace sorvi::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Closings held for a page whose event stream was away when they came: the latest few.
constexpr std::size_t kHeldClosings = 32;

// Box 3 is held as "shell-dialog:3" and its closing as "shell-dialog-closed:3", so releasing one
// leaves the other held.
std::string box_key(std::uint64_t id) { return fmt::format("{}:{}", kShellDialogEvent, id); }
std::string closing_key(std::uint64_t id) {
  return fmt::format("{}:{}", kShellDialogClosedEvent, id);
}

}  // namespace

PageDialogs::PageDialogs(std::shared_ptr<EventBroadcaster> pages,
                         std::shared_ptr<HeadlessDialogs> fallback, PageDialogsOptions options)
    : pages_(std::move(pages)),
      fallback_(std::move(fallback)),
      options_(options),
      sweeper_([this] { sweep(); }) {}

PageDialogs::~PageDialogs() {
  // Boxes are moved out under the lock, so the sweeper cannot close them too, and are closed once
  // it has joined. Threads blocked on them get the fallback's answer.
  std::map<std::uint64_t, Box> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    left.swap(waiting_);
  }
  wake_.notify_all();
  sweeper_.join();
  for (auto& [id, box] : left) close(std::move(box), std::nullopt);
}

void PageDialogs::message(MessageKind kind, const std::string& title, const std::string& body) {
  std::promise<void> dismissed;
  std::future<void> done = dismissed.get_future();
  auto opened = open(kind, title, body, false,
                     [&dismissed](std::optional<bool>) { dismissed.set_value(); });
  // Wait only for a stored box: otherwise the callback never runs and the wait would not end. A
  // refused message has already gone to the fallback inside open().
  if (opened && opened->waiting) done.wait();
}

bool PageDialogs::confirm(MessageKind kind, const std::string& title, const std::string& body) {
  std::promise<std::optional<bool>> given;
  std::future<std::optional<bool>> answer = given.get_future();
  auto opened = open(kind, title, body, true,
                     [&given](std::optional<bool> yes) { given.set_value(yes); });
  // open() does not put a refused question to the fallback, so that is done here.
  if (!opened) return fallback_->confirm(kind, title, body);
  return (opened->waiting ? answer.get() : opened->answer).value_or(false);
}

std::optional<std::string> PageDialogs::pick_folder(const std::string& title) {
  return fallback_->pick_folder(title);
}

std::expected<ShellDialogOpened, std::string> PageDialogs::open(MessageKind kind,
                                                                const std::string& title,
                                                                const std::string& body,
                                                                bool question, Answered answered) {
  if (question && fallback_->answers().confirm) {
    return ShellDialogOpened{.answer = fallback_->confirm(kind, title, body)};
  }
  Box box{.shown = {.kind = std::string(message_kind_text(kind)),
                    .title = title,
                    .message = body,
                    .question = question},
          .kind = kind};
  if (pages_->listener_count() == 0) return ShellDialogOpened{.answer = fall_back(box)};
  {
    std::lock_guard lock(mutex_);
    // Joining comes before the limit, so a repeated message is accepted even with eight boxes
    // waiting. Questions are never joined: each gets its own answer.
    if (!question) {
      for (auto& [id, waiting] : waiting_) {
        const ShellDialog& shown = waiting.shown;
        if (!shown.question && shown.kind == box.shown.kind && shown.title == title &&
            shown.message == body) {
          if (answered) waiting.answered.push_back(std::move(answered));
          return ShellDialogOpened{.id = id, .waiting = true};
        }
      }
    }
    if (waiting_.size() < kMaxWaitingBoxes) {
      box.shown.id = ++last_id_;
      if (answered) box.answered.push_back(std::move(answered));
      // Held under our lock, so that a page's answer cannot close it before it is held;
      // the broadcaster never calls back into this object.
      pages_->emit_held(box_key(box.shown.id), kShellDialogEvent, to_json_text(box.shown));
      const std::uint64_t id = box.shown.id;
      waiting_.emplace(id, std::move(box));
      wake_.notify_all();
      return ShellDialogOpened{.id = id, .waiting = true};
    }
  }
  if (!question) fallback_->message(kind, title, body);
  return std::unexpected(std::string(kTooManyBoxesText));
}

bool PageDialogs::answer(std::uint64_t id, bool yes) {
  Box box;
  {
    // Removal under the lock settles a race between two pages: the second finds no box and gets
    // false.
    std::lock_guard lock(mutex_);
    const auto waiting = waiting_.find(id);
    if (waiting == waiting_.end()) return false;
    box = std::move(waiting->second);
    waiting_.erase(waiting);
  }
  close(std::move(box), yes);
  return true;
}

std::optional<bool> PageDialogs::fall_back(const Box& box) {
  const ShellDialog& shown = box.shown;
  if (shown.question) return fallback_->confirm(box.kind, shown.title, shown.message);
  fallback_->message(box.kind, shown.title, shown.message);
  return std::nullopt;
}

void PageDialogs::close(Box box, std::optional<bool> page_answer) {
  const std::uint64_t id = box.shown.id;
  // Released first, so a page that starts listening from here on is not sent a box that is ending.
  pages_->release(box_key(id));
  const std::optional<bool> answer = page_answer ? page_answer : fall_back(box);
  // Other pages showing the box close it; the page that asked for it hears its answer.
  pages_->emit_held(closing_key(id), kShellDialogClosedEvent,
                    to_json_text(ShellDialogClosed{id, answer}));
  std::optional<std::string> forgotten;
  {
    std::lock_guard lock(mutex_);
    closings_.push_back(closing_key(id));
    if (closings_.size() > kHeldClosings) {
      forgotten = std::move(closings_.front());
      closings_.pop_front();
    }
  }
  if (forgotten) pages_->release(*forgotten);
  for (Answered& asker : box.answered) asker(answer);
}

void PageDialogs::sweep() {
  std::unique_lock lock(mutex_);
  // Since when no page has listened; the epoch while one does.
  Clock::time_point unheard_since{};
  while (!stopping_) {
    if (waiting_.empty()) {
      // The next box must not inherit unheard time counted for earlier ones.
      unheard_since = {};
      wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      continue;
    }
    wake_.wait_for(lock, options_.check_every, [&] { return stopping_; });
    if (stopping_) return;
    // The broadcaster never calls back into this object, so its lock may be taken under
    // ours.
    if (pages_->listener_count() > 0) {
      unheard_since = {};
    } else if (unheard_since == Clock::time_point{}) {
      // The grace period runs from the first check that finds no listener. With the defaults,
      // checks come about every 250 ms, and the boxes close at the first check 10 s or more after
      // that one.
      unheard_since = Clock::now();
    } else if (Clock::now() - unheard_since >= options_.grace) {
      std::map<std::uint64_t, Box> unheard;
      unheard.swap(waiting_);
      // close() locks this mutex, which is not recursive, so holding it here would deadlock. The
      // loop condition reads stopping_ again after relocking.
      lock.unlock();
      for (auto& [id, box] : unheard) close(std::move(box), std::nullopt);
      lock.lock();
      unheard_since = {};
    }
  }
}

}  // namespace sorvi::platform
