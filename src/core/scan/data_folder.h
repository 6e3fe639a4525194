#pragma once
// The application's data folder is never part of the library. It holds the catalogue,
// the thumbnails, face previews and video frames, the models, the private Python
// environment and the archive; a library folder may hold it (the home folder does), and
// cataloguing it would make the watcher index each new thumbnail, whose own thumbnail
// it would index again, without end. The walk, the scan and the watcher leave it out.
//
// The folder is recognised by its device and inode, read when the object is made, so
// every path that reaches it (a link, a bind mount, another spelling) is caught.
// Immutable; safe from any thread.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace sorvi::scan {

class DataFolder {
 public:
  // No data folder: nothing is left out.
  DataFolder() = default;
  // The folder as it is now; one that cannot be examined leaves nothing out.
  explicit DataFolder(const std::filesystem::path& folder);

  // True when `path` names the data folder itself (links followed).
  bool is(const std::string& path) const;

  // True when `path` is the data folder or lies inside it, by whatever path.
  bool holds(const std::string& path) const;

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
  };
  std::optional<Identity> identity_;
};

}  // namespace sorvi::scan
