/*
 * Writes each report to standard error first, then to a file once a folder is known, so reports
 * made before that still show. The folder is published once through an atomic flag, which lets
 * appending read it without a lock.
 */
#include "app/launch_log.h"

#include <cstdio>
#include <memory>

#include "base/time_text.h"

namespace sorvi::app {

void LaunchLog::set_folder(const std::filesystem::path& folder) {
  std::call_once(set_once_, [&] {
    folder_ = folder;
    // Stored after the path is written: a reader that sees true in folder() also sees the whole
    // path.
    is_set_.store(true, std::memory_order_release);
  });
}

void LaunchLog::append(std::string_view text) const {
  std::fprintf(stderr, "[sorvi launch] %.*s\n", static_cast<int>(text.size()), text.data());
  const std::filesystem::path* dir = folder();
  if (dir == nullptr) return;
  const std::filesystem::path file = *dir / kLaunchLogFileName;
  std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "a"),
                                                         &std::fclose);
  if (!out) return;
  // Failed writes are ignored: the log is the last resort of reporting.
  const std::string stamp = local_time_text("%Y-%m-%d %H:%M:%S");
  std::fprintf(out.get(), "%s\n", stamp.c_str());
  // Written by length, so a zero byte inside the text does not cut it short here.
  std::fwrite(text.data(), 1, text.size(), out.get());
  std::fputc('\n', out.get());
  std::fputc('\n', out.get());
}

LaunchLog& process_launch_log() {
  static LaunchLog log;
  return log;
}

void append_launch_log(std::string_view text) { process_launch_log().append(text); }

}  // namespace sorvi::app
