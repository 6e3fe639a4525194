/*
 * Turns each dialog into a line on standard error and returns at once with a preset answer, which
 * from_environment() reads from two variables.
 */
#include "platform/headless_dialogs.h"

#include <fmt/format.h>

#include <cstdio>

namespace sorvi::platform {

namespace {

void write_box(std::string_view kind, const std::string& title, const std::string& body,
               std::string_view answer) {
  // The line is built whole and written in one call, so that lines from concurrent callers do not
  // mix.
  std::string line = fmt::format("[sorvi dialog] {} {}: {}", kind, title, body);
  if (!answer.empty()) line += fmt::format(" -> {}", answer);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

Result<HeadlessAnswers> HeadlessAnswers::from_environment(const GetEnv& env) {
  HeadlessAnswers answers;
  if (std::optional<std::string> confirm = env("SORVI_HEADLESS_CONFIRM")) {
    // The match is exact: "Yes" or "1" fails instead of silently counting as No.
    if (*confirm == "yes" || *confirm == "no") {
      answers.confirm = *confirm == "yes";
    } else {
      return fail("SORVI_HEADLESS_CONFIRM must be \"yes\" or \"no\", not \"{}\"", *confirm);
    }
  }
  // An empty value counts as unset, so the picker reports a cancel rather than an empty path.
  if (std::optional<std::string> folder = env("SORVI_HEADLESS_FOLDER");
      folder && !folder->empty()) {
    answers.folder = *folder;
  }
  return answers;
}

void HeadlessDialogs::message(MessageKind kind, const std::string& title, const std::string& body) {
  write_box(message_kind_text(kind), title, body, "");
}

bool HeadlessDialogs::confirm(MessageKind kind, const std::string& title, const std::string& body) {
  const bool yes = answers_.confirm.value_or(false);
  write_box(message_kind_text(kind), title, body, yes ? "yes" : "no");
  return yes;
}

std::optional<std::string> HeadlessDialogs::pick_folder(const std::string& title) {
  // "(cancelled)" appears only in the written line; the caller gets an empty optional.
  write_box("folder", title, "", answers_.folder.value_or("(cancelled)"));
  return answers_.folder;
}

}  // namespace sorvi::platform
