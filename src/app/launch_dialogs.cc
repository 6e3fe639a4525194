#include "app/launch_dialogs.h"

#include <fmt/format.h>

#include <system_error>

#include "base/time_text.h"

namespace sorvi::app {

namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first name of the form "NAME.reset-STAMP" or "NAME.reset-STAMP-N" not yet taken.
std::filesystem::path aside_name(const std::filesystem::path& file, const std::string& stamp) {
  std::filesystem::path candidate = file;
  candidate += ".reset-" + stamp;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate)); ++n) {
    candidate = file;
    candidate += fmt::format(".reset-{}-{}", stamp, n);
  }
  return candidate;
}

}  // namespace

std::string fatal_dialog_body(std::string_view text) {
  if (text.size() <= kFatalBodyLimit) return std::string(text);
  std::size_t cut = kFatalBodyLimit;
  while (cut > 0 && is_continuation_byte(text[cut])) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

void show_fatal_dialog(Dialogs& dialogs, std::string_view title, std::string_view text) {
  dialogs.show_error(std::string(title), fatal_dialog_body(text));
}

bool confirm_database_reset(Dialogs& dialogs, std::string_view text) {
  const std::string body = fmt::format(
      "{}\n\nReset the local Sorvi database and start fresh? Your photo files on disk are not "
      "deleted.",
      text);
  return dialogs.ask_yes_no(std::string(kDatabaseResetTitle), body);
}

std::vector<std::filesystem::path> set_aside_database_files(
    const std::filesystem::path& catalogue) {
  const std::string stamp = local_time_text("%Y%m%d-%H%M%S");
  std::vector<std::filesystem::path> moved;
  // The companions go first, and the first failure stops the reset: a fresh catalogue
  // must never meet an old write-ahead log, which SQLite would replay into it. What was
  // not moved stays, and reopening the catalogue then reports the failure.
  for (const char* suffix : {"-wal", "-shm", ""}) {
    std::filesystem::path file = catalogue;
    file += suffix;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) continue;
    const std::filesystem::path target = aside_name(file, stamp);
    std::filesystem::rename(file, target, error);
    if (error) break;
    moved.push_back(target);
  }
  return moved;
}

}  // namespace sorvi::app
