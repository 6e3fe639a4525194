#include "platform/page_dialogs.h"

#include <fmt/format.h>

namespace sorvi::platform {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void PageDialogs::message(MessageKind kind, const std::string& title, const std::string& body) {
  if (!ask(kind, title, body, false)) fallback_->message(kind, title, body);
}

bool PageDialogs::confirm(MessageKind kind, const std::string& title, const std::string& body) {
  if (fallback_->answers().confirm) return fallback_->confirm(kind, title, body);
  if (const std::optional<bool> answer = ask(kind, title, body, true)) return *answer;
  return fallback_->confirm(kind, title, body);
}

std::optional<std::string> PageDialogs::pick_folder(const std::string& title) {
  return fallback_->pick_folder(title);
}

bool PageDialogs::answer(std::uint64_t id, bool yes) {
  {
    std::lock_guard lock(mutex_);
    const auto box = waiting_.find(id);
    if (box == waiting_.end() || box->second) return false;
    box->second = yes;
  }
  answered_.notify_all();
  return true;
}

std::optional<bool> PageDialogs::ask(MessageKind kind, const std::string& title,
                                     const std::string& body, bool question) {
  if (pages_->listener_count() == 0) return std::nullopt;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = ++last_id_;
    waiting_.emplace(id, std::nullopt);
  }
  const std::string key = fmt::format("{}:{}", kShellDialogEvent, id);
  pages_->emit_held(
      key, kShellDialogEvent,
      to_json_text(ShellDialog{id, std::string(message_kind_text(kind)), title, body, question}));

  std::optional<bool> answer;
  {
    std::unique_lock lock(mutex_);
    // Since when no page has listened; the epoch while one does.
    Clock::time_point unheard_since{};
    while (!answered_.wait_for(lock, options_.check_every,
                               [&] { return waiting_.at(id).has_value(); })) {
      // The broadcaster never calls back into this object, so its lock may be taken
      // under ours.
      if (pages_->listener_count() > 0) {
        unheard_since = {};
      } else if (unheard_since == Clock::time_point{}) {
        unheard_since = Clock::now();
      } else if (Clock::now() - unheard_since >= options_.grace) {
        break;
      }
    }
    answer = waiting_.at(id);
    waiting_.erase(id);
  }
  pages_->release(key);
  // Other pages showing the box close it; a page that stopped listening has nothing to
  // close.
  (void)emit_json(*pages_, kShellDialogClosedEvent, ShellDialogClosed{id});
  return answer;
}

}  // namespace sorvi::platform
