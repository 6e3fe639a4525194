#pragma once
// The shell's message boxes: the Dialogs of start-up and the commands, plus the
// message and confirm boxes that the page asks for with a kind (icon level). A
// confirmation is a yes/no question; Yes is true.
//
// Implementations say how they may be shared.

#include <optional>
#include <string>
#include <string_view>

#include "base/dialogs.h"

namespace sorvi::platform {

enum class MessageKind { kInfo, kWarning, kError };

// "info", "warning" or "error"; none for any other text.
std::optional<MessageKind> message_kind_from_text(std::string_view text);
std::string_view message_kind_text(MessageKind kind);

class NativeDialogs : public Dialogs {
 public:
  // A box with one OK button; returns once dismissed.
  virtual void message(MessageKind kind, const std::string& title, const std::string& body) = 0;
  // A Yes/No question; true only for Yes (closing the box is No).
  virtual bool confirm(MessageKind kind, const std::string& title, const std::string& body) = 0;

  void show_error(const std::string& title, const std::string& body) override {
    message(MessageKind::kError, title, body);
  }
  bool ask_yes_no(const std::string& title, const std::string& body) override {
    return confirm(MessageKind::kWarning, title, body);
  }
};

}  // namespace sorvi::platform
