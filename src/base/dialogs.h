#pragma once
// Native message boxes and the folder picker, behind an interface so that start-up and
// the commands can be driven without a display (the loopback door, tests).
//
// Implementations say how they may be shared; the GTK one runs its dialogs on the GTK
// main thread and may be called from any thread.

#include <optional>
#include <string>

namespace sorvi {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // An error box with a single OK button; returns when it was dismissed.
  virtual void show_error(const std::string& title, const std::string& body) = 0;

  // A warning box with Yes and No; true only for Yes (closing the box is No).
  virtual bool ask_yes_no(const std::string& title, const std::string& body) = 0;

  // The folder picker; the chosen folder, or none when the user cancelled.
  virtual std::optional<std::string> pick_folder(const std::string& title) = 0;
};

}  // namespace sorvi
