#pragma once
// RecordingDialogs: a Dialogs fake that answers the yes/no question as told and keeps
// every box it was asked to show, in order. Safe for concurrent use.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/dialogs.h"

namespace sorvi::testing {

struct ShownBox {
  std::string title;
  std::string body;
};

class RecordingDialogs : public Dialogs {
 public:
  explicit RecordingDialogs(bool answer_yes = false) : answer_yes_(answer_yes) {}

  void show_error(const std::string& title, const std::string& body) override {
    std::lock_guard lock(mutex_);
    boxes_.push_back({title, body});
  }
  bool ask_yes_no(const std::string& title, const std::string& body) override {
    std::lock_guard lock(mutex_);
    boxes_.push_back({title, body});
    return answer_yes_;
  }
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }

  std::vector<std::string> titles() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const ShownBox& box : boxes_) out.push_back(box.title);
    return out;
  }
  std::vector<ShownBox> boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }

 private:
  const bool answer_yes_;
  mutable std::mutex mutex_;
  std::vector<ShownBox> boxes_;  // guarded by mutex_
};

}  // namespace sorvi::testing
