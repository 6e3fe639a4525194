#pragma once
// What a scan asks the file system about files that its walk no longer finds, behind
// one small interface so that tests can stand in drives that are unmounted or swapped
// without mounting any. The real view (real_file_system_view) asks the system itself;
// it is immutable and safe for concurrent use, as every view must be. Internal to the
// scan.

#include <cstdint>
#include <optional>
#include <string>

namespace sorvi::scan {

enum class EntryState {
  kGone,     // the system says there is no such entry (or a folder above is no folder)
  kPresent,  // something stands there, of whatever type
  kUnknown,  // it cannot be examined: no permission, an I/O error
};

class FileSystemView {
 public:
  virtual ~FileSystemView() = default;

  // What stands at `path` itself; a link is not followed.
  virtual EntryState entry_at(const std::string& path) const = 0;

  // The device (file system) of the folder at `path`, links followed; none when it is
  // no folder or cannot be examined. A folder on which a drive is mounted has the
  // drive's device, and the device of the folder above it once the drive is gone.
  virtual std::optional<std::uint64_t> folder_device(const std::string& path) const = 0;

  // True when the folder at `path` holds no entry at all; false when it holds one or
  // cannot be read.
  virtual bool folder_is_empty(const std::string& path) const = 0;
};

const FileSystemView& real_file_system_view();

}  // namespace sorvi::scan
