#pragma once
// The file watcher: keeps the catalogue current while the application runs.
//
// It watches every library root recursively (tree_notifier.h), collects the paths that
// change and the renames among them, waits for a burst of changes to settle (2.2 s
// after the first signal), and then applies it to the catalogue (watch_batch.h), holding
// the SharedDb lock only for short stretches and never while a file is read, unless it
// lies under a paused root
// (paused_roots.h): rows follow files renamed or moved within the library (also moves
// across drives, which arrive as a new file and a deleted one), existing media files
// are indexed, and rows of files that are gone wait for their pictures, then go with
// their tags and faces. When the wait of such a row ends with no change to set off a
// batch, the watcher settles it then.
// Then it emits "library-files-changed" with every path of the batch, acted on or not.
// Files of other kinds (the XMP sidecars the application writes beside photos, for
// one) are listed but never indexed.
//
// The application's data folder (data_folder.h) is never watched, so nothing Sorvi
// writes there (thumbnails above all) ever reaches the catalogue through the watcher; a
// root that is that folder or lies inside it is not watched at all.
//
// When the kernel drops changes (its event queue overflowed), nothing names what
// changed: the watcher then scans every library root again (scan_job.h) on a thread of
// its own, under the session "watcher-rescan", as soon as no scan or enrichment runs.
//
// Re-watch requests make it read the library roots again and watch those that exist;
// a request that arrives while a burst settles is kept and served after it. Roots
// removed from the library stay watched.
//
// When the notifier cannot be created the watcher ends silently and nothing is
// watched.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "base/event_sink.h"
#include "core/db_engine/catalog_db.h"
#include "core/scan/data_folder.h"
#include "core/scan/identity_settlement.h"
#include "core/video/video_tool.h"

namespace sorvi::scan {

struct WatcherOptions {
  // How long a burst of changes may go on before its batch is indexed.
  std::chrono::milliseconds settle_time{2200};
  video::VideoTools video_tools;
  // Never watched: the application's data folder (AppState::data_dir).
  DataFolder data_folder;
  // Called on the watcher's thread as a burst of changes begins to settle, for a test
  // that acts while it settles; none by default.
  std::function<void()> on_settle;
  // Called on the notifier's thread before it hands over what it read, for a test that
  // holds the notifier back until the kernel's queue overflows; none by default.
  std::function<void()> on_notified;
  // How long a row whose picture is nowhere waits for it (identity_settlement.h).
  std::chrono::seconds gone_rows_wait = kGoneRowsWait;
};

// Starts the watcher on a detached thread for the life of the process (the setup hook,
// when file_watcher_enabled is set). The first watcher started in a process also
// becomes the one request_library_rewatch() reaches, until it ends: then the next one
// started does. Returns at once; the roots are read and watched on the new thread.
void start_file_watcher(std::shared_ptr<EventSink> events, db::SharedDb db,
                        std::filesystem::path thumbs_dir, WatcherOptions options = {});

// Asks the watcher to read the library roots again and watch them (add_library_folder,
// after storing a root). Does nothing when no watcher was started; a watcher that has
// ended ignores it. Safe from any thread; never blocks for long.
void request_library_rewatch();

class WatcherLoop;

// A watcher that ends with its owner: the same watcher on a thread this object joins.
// The constructor returns once the roots are watched (or the notifier failed).
// request_rewatch() is safe from any thread; the rest one thread at a time.
class FileWatcher {
 public:
  FileWatcher(std::shared_ptr<EventSink> events, db::SharedDb db, std::filesystem::path thumbs_dir,
              WatcherOptions options = {});
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;
  // Stops the watcher, after the batch it may be indexing.
  ~FileWatcher();

  void request_rewatch();

 private:
  std::shared_ptr<WatcherLoop> loop_;
  std::thread thread_;
};

}  // namespace sorvi::scan
