#pragma once
// Native message boxes and the folder picker on GTK 3. The boxes have no owner window
// and are modal; each call returns once the user has answered.
//
// Construct on the GTK main thread after GTK is initialised. Calls may come from any
// thread: they are run on the main thread while the calling thread waits.

#include <thread>

#include "platform/native_dialogs.h"

namespace sorvi::platform {

class GtkDialogs : public NativeDialogs {
 public:
  GtkDialogs() : main_thread_(std::this_thread::get_id()) {}

  void message(MessageKind kind, const std::string& title, const std::string& body) override;
  bool confirm(MessageKind kind, const std::string& title, const std::string& body) override;
  std::optional<std::string> pick_folder(const std::string& title) override;

 private:
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  const std::thread::id main_thread_;
};

}  // namespace sorvi::platform
