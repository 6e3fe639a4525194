#pragma once
// Dialogs without a display, for the loopback door when no page can show them and for
// tests: every box is written to standard error as "[sorvi dialog] KIND TITLE: BODY",
// and questions are answered as set in advance, No when nothing was set.
//
// Safe for concurrent use.

#include <optional>
#include <string>

#include "base/app_error.h"
#include "platform/data_dir.h"
#include "platform/native_dialogs.h"

namespace sorvi::platform {

struct HeadlessAnswers {
  // The answer to every yes/no question, set in advance for scripted runs; none: the
  // question is for the user (No where none can answer it).
  std::optional<bool> confirm;
  // The folder the picker returns; none: the picker is cancelled.
  std::optional<std::string> folder;

  // From SORVI_HEADLESS_CONFIRM ("yes" or "no"; unset: none) and SORVI_HEADLESS_FOLDER
  // (default: cancelled). Any other confirmation text is refused.
  static Result<HeadlessAnswers> from_environment(const GetEnv& env);
};

class HeadlessDialogs : public NativeDialogs {
 public:
  explicit HeadlessDialogs(HeadlessAnswers answers) : answers_(std::move(answers)) {}

  void message(MessageKind kind, const std::string& title, const std::string& body) override;
  bool confirm(MessageKind kind, const std::string& title, const std::string& body) override;
  std::optional<std::string> pick_folder(const std::string& title) override;

  const HeadlessAnswers& answers() const { return answers_; }

 private:
  const HeadlessAnswers answers_;
};

}  // namespace sorvi::platform
