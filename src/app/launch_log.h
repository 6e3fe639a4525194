#pragma once
// The launch log: where start-up failures, panics and the outcome of the launch update
// check are recorded. Every report goes to standard error as "[sorvi launch] TEXT";
// once the folder is set, it is also appended to "launch-error.log" there as three
// lines: the local time ("%Y-%m-%d %H:%M:%S"), the text, an empty line.
//
// Safe for concurrent use: each report opens, appends to and closes the file on its
// own, so the entries of simultaneous reports may interleave. Reporting never fails:
// a file that cannot be opened or written is ignored.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

namespace sorvi::app {

inline constexpr std::string_view kLaunchLogFileName = "launch-error.log";

class LaunchLog {
 public:
  LaunchLog() = default;
  LaunchLog(const LaunchLog&) = delete;
  LaunchLog& operator=(const LaunchLog&) = delete;

  // Sets the folder once; a later call leaves the first folder in place.
  void set_folder(const std::filesystem::path& folder);

  // The folder, or none while it is unset.
  const std::filesystem::path* folder() const {
    return is_set_.load(std::memory_order_acquire) ? &*folder_ : nullptr;
  }

  void append(std::string_view text) const;

 private:
  std::once_flag set_once_;
  std::optional<std::filesystem::path> folder_;  // written once, before is_set_
  std::atomic<bool> is_set_{false};
};

// The process-wide launch log that start-up and the panic hook write to.
LaunchLog& process_launch_log();

// Reports to the process-wide launch log.
void append_launch_log(std::string_view text);

}  // namespace sorvi::app
