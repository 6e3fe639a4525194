#pragma once
// TreeNotifier: a small recursive file-system change notifier over Linux inotify.
//
// inotify watches one folder at a time, so watching a tree means watching every folder
// in it and every folder that appears later. A folder that is created or moved into a
// watched folder is watched at once, and the paths of everything already inside it are
// reported too: what was written there before its watch existed would be missed
// otherwise. Links inside a tree are not followed (a watched root that is a link is).
//
// Reported: creation, writes, attribute changes (a touched time included), deletion
// and both ends of a rename, of files and folders. Not reported: reads and opens, so
// that reading a file never makes it "changed". A folder renamed inside the tree keeps
// being watched and is reported under its new path.
//
// The callback runs on the notifier's own thread, once per burst read from the kernel,
// with the changes of that burst, or with an error when the kernel's queue overflowed
// and changes were lost. It must not call back into the notifier's destructor.
//
// A rename inside the watched trees is reported twice over: both paths among the
// changed ones, and as two move ends that share one cookie, the source's first. The two
// ends may arrive in different bursts; an end without a partner is a move into or out
// of the watched trees. A watch that ends because its file system was unmounted reports
// nothing: an unmounted drive is no deletion.
//
// One folder may be left out (the application's data folder, data_folder.h): it is never
// watched wherever it is met, and changes of its own entry are not reported.
//
// watch_tree() is safe from any thread; the destructor stops and joins the thread.

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/app_error.h"
#include "core/scan/data_folder.h"
#include "core/system/file_bytes.h"

namespace sorvi::scan {

// One end of a rename.
struct MoveEnd {
  std::uint32_t cookie = 0;  // the same for both ends of one rename
  bool is_source = false;    // the old path; else the new one
  std::filesystem::path path;
};

// What one burst changed: every path (repeats possible) and the ends of its renames, in
// the order they happened.
struct TreeChanges {
  std::vector<std::filesystem::path> paths;
  std::vector<MoveEnd> moves;
};

class TreeNotifier {
 public:
  using Callback = std::function<void(Result<TreeChanges>)>;

  // Fails with the operating system's error when inotify or the thread cannot start.
  static Result<std::unique_ptr<TreeNotifier>> create(Callback callback,
                                                      DataFolder left_out = {});

  TreeNotifier(const TreeNotifier&) = delete;
  TreeNotifier& operator=(const TreeNotifier&) = delete;
  ~TreeNotifier();

  // Watches `root` and every folder below it. Fails with the operating system's error
  // when the root itself cannot be watched; folders below that cannot be are passed
  // over. Watching a root again is harmless.
  Status watch_tree(const std::filesystem::path& root);

 private:
  TreeNotifier(system::FileDescriptor inotify_fd, system::FileDescriptor stop_fd, Callback callback,
               DataFolder left_out);

  // Adds watches for `folder` and below; the paths of entries found below are added
  // to `found` when it is not null.
  Status add_watches(const std::string& folder, bool is_root,
                     std::vector<std::filesystem::path>* found);
  void run();
  void handle_events(const char* buffer, std::size_t length);

  const system::FileDescriptor inotify_fd_;
  const system::FileDescriptor stop_fd_;  // an eventfd: written once to stop the thread
  const Callback callback_;
  const DataFolder left_out_;

  std::mutex mutex_;
  std::unordered_map<int, std::string> folders_;  // guarded by mutex_: watch → folder path

  std::thread thread_;
};

}  // namespace sorvi::scan
