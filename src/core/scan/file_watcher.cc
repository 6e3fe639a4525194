#include "core/scan/file_watcher.h"

#include <algorithm>
#include <future>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/job_flags.h"
#include "base/panic.h"
#include "base/path_text.h"
#include "base/text.h"
#include "core/db/waiting_media.h"
#include "core/db/library_roots.h"
#include "core/scan/scan_events.h"
#include "core/scan/scan_job.h"
#include "core/scan/tree_notifier.h"
#include "core/scan/watch_batch.h"
#include "core/scan/watch_signals.h"

namespace sorvi::scan {

namespace fs = std::filesystem;

namespace {

// The changes reported since the last batch, shared with the notifier's callback.
struct PendingChanges {
  std::mutex mutex;
  // Guarded by mutex:
  std::set<fs::path> paths;
  std::vector<MoveEnd> moves;  // in the order they happened
  bool lost = false;           // the kernel dropped changes: no path names them
};

// The session of the scans the watcher starts itself, echoed in their events.
constexpr std::string_view kRescanSessionId = "watcher-rescan";
// How often a rescan that had to wait for a running scan or enrichment is tried again.
constexpr std::chrono::seconds kRescanRetry{5};

// The mailbox request_library_rewatch() reaches: the first watcher's while it lives,
// then the next one started. Held weakly, so a watcher that has ended hands the cell on
// instead of keeping every later one out of reach.
struct RewatchCell {
  std::mutex mutex;
  std::weak_ptr<WatchSignals> signals;  // guarded by mutex
};

RewatchCell& rewatch_cell() {
  static RewatchCell cell;
  return cell;
}

void offer_to_rewatch_cell(const std::shared_ptr<WatchSignals>& signals) {
  RewatchCell& cell = rewatch_cell();
  std::lock_guard lock(cell.mutex);
  if (cell.signals.expired()) cell.signals = signals;
}

}  // namespace

// The watcher's state and its thread body. start() creates the notifier and watches
// the roots; run() serves the mailbox until it is closed. Both on the watcher's thread.
class WatcherLoop {
 public:
  WatcherLoop(std::shared_ptr<EventSink> events, db::SharedDb db, fs::path thumbs_dir,
              WatcherOptions options)
      : events_(std::move(events)),
        db_(std::move(db)),
        thumbs_dir_(std::move(thumbs_dir)),
        options_(std::move(options)) {
    offer_to_rewatch_cell(signals_);
  }

  const std::shared_ptr<WatchSignals>& signals() const { return signals_; }

  // False when the notifier could not be created: the watcher ends silently then.
  bool start() {
    Result<std::unique_ptr<TreeNotifier>> notifier = TreeNotifier::create(
        [pending = pending_, signals = signals_,
         on_notified = options_.on_notified](Result<TreeChanges> changed) {
          if (on_notified) on_notified();
          {
            std::lock_guard lock(pending->mutex);
            if (changed) {
              pending->paths.insert(changed->paths.begin(), changed->paths.end());
              pending->moves.insert(pending->moves.end(), changed->moves.begin(),
                                    changed->moves.end());
            } else {
              // The kernel's queue overflowed: nothing names what changed, so the
              // watched folders are scanned again.
              pending->lost = true;
            }
          }
          signals->send_change();
        },
        options_.data_folder);
    if (!notifier) return false;
    notifier_ = std::move(*notifier);
    rewatch_roots();
    return true;
  }

  void run() {
    note_next_wait_end();
    for (;;) {
      const std::optional<std::chrono::milliseconds> patience = patience_now();
      switch (patience ? signals_->wait_for(*patience) : signals_->wait()) {
        case WatchSignals::Message::kClosed:
          return;
        case WatchSignals::Message::kRewatch:
          rewatch_roots();
          continue;
        case WatchSignals::Message::kNone:
          if (rescan_pending_) rescan_pending_ = !start_rescan();
          settle_rows_whose_wait_ended();
          continue;
        case WatchSignals::Message::kChange:
          break;
      }
      // One batch for the whole burst: every signal before and during the settle
      // time is taken here; a re-watch request among them is served, not lost.
      bool rewatch = signals_->take_all();
      if (options_.on_settle) options_.on_settle();
      if (!signals_->sleep_for(options_.settle_time)) return;
      rewatch = signals_->take_all() || rewatch;
      if (rewatch) rewatch_roots();
      const WatchBatch batch = take_and_apply_batch();
      note_next_wait_end();
      if (rescan_pending_) rescan_pending_ = !start_rescan();
      if (batch.paths.empty()) continue;
      // An interface that stopped listening must not stop the watcher.
      (void)emit_json(*events_, kLibraryFilesChangedEvent, LibraryFilesChanged{batch.paths});
    }
  }

 private:
  void rewatch_roots() {
    std::vector<std::string> roots;
    if (auto catalog = db_->lock()) {
      // A failed listing watches nothing new; the next request tries again.
      roots = db::list_library_roots(**catalog).value_or(std::vector<std::string>());
    }
    for (const std::string& root : roots) {
      std::error_code missing;
      if (!fs::exists(root, missing) || options_.data_folder.holds(root)) continue;
      // A root that cannot be watched is left out until the next request.
      (void)notifier_->watch_tree(root);
    }
  }

  // Scans every library root again on a thread of its own (scan_job.h), for changes
  // the kernel dropped; false when a scan or an enrichment is running, after which the
  // watcher tries again: a scan that was already walking may have missed them.
  bool start_rescan() {
    if (enrichment_running_flag().is_set() || !scan_running_flag().try_claim()) return false;
    ScanJob job{.thumbs_dir = thumbs_dir_,
                .session_id = std::string(kRescanSessionId),
                .events = events_,
                .data_folder = options_.data_folder};
    if (auto catalog = db_->lock()) {
      // Without the roots the scan walks nothing, as a scan of no folder does.
      job.roots = db::list_library_roots(**catalog).value_or(std::vector<std::string>());
      job.catalogue_path = (*catalog)->lock()->file_path();
    }
    // The thread takes the claim over and clears it when it ends.
    start_scan_thread(std::move(job));
    return true;
  }

  // How long to wait for a message: until the next rescan attempt or the end of the
  // next row's wait for its picture, whichever comes first; none for as long as it takes.
  std::optional<std::chrono::milliseconds> patience_now() const {
    std::optional<std::chrono::milliseconds> patience;
    if (rescan_pending_) patience = kRescanRetry;
    if (wait_ends_) {
      const auto left = std::max(std::chrono::milliseconds(0),
                                 std::chrono::duration_cast<std::chrono::milliseconds>(
                                     *wait_ends_ - std::chrono::system_clock::now()));
      patience = patience ? std::min(*patience, left) : left;
    }
    return patience;
  }

  // When the wait of the row set aside first ends; a second's margin lets its wait be
  // over by then whatever the rounding of its start.
  void note_next_wait_end() {
    wait_ends_.reset();
    auto catalog = db_->lock();
    if (!catalog) return;
    const Result<std::optional<std::int64_t>> since = db::oldest_waiting_since(**catalog);
    // Unreadable now: the next batch asks again.
    if (!since || !*since) return;
    wait_ends_ = std::chrono::system_clock::time_point(std::chrono::seconds(**since + 1)) +
                 options_.gone_rows_wait;
  }

  void settle_rows_whose_wait_ended() {
    if (!wait_ends_ || std::chrono::system_clock::now() < *wait_ends_) return;
    {
      const std::optional<LibraryTurn> turn = watcher_turn(db_);
      auto catalog = db_->lock();
      if (catalog) settle_waiting_rows(**catalog, thumbs_dir_, options_.gone_rows_wait);
    }
    note_next_wait_end();
    // A row that could not settle now is tried again after a while, not at once.
    if (wait_ends_ && *wait_ends_ <= std::chrono::system_clock::now()) {
      wait_ends_ = std::chrono::system_clock::now() + kRescanRetry;
    }
  }

  WatchBatch take_batch() {
    std::set<fs::path> paths;
    std::vector<MoveEnd> moves;
    {
      std::lock_guard lock(pending_->mutex);
      paths.swap(pending_->paths);
      moves.swap(pending_->moves);
      rescan_pending_ = rescan_pending_ || pending_->lost;
      pending_->lost = false;
    }
    WatchBatch batch;
    for (const fs::path& path : paths) batch.paths.push_back(display_path(path));
    batch.moves = pair_moves(moves);
    return batch;
  }

  // The batch is taken only once the catalogue is ours: what changes while a command
  // holds it joins this batch, so a file renamed again meanwhile is followed to its
  // last name instead of being found gone under the one before. The lock is held for
  // the renames alone; the files are read without it (watch_batch.h).
  WatchBatch take_and_apply_batch() {
    WatchBatch batch;
    std::optional<WatchedFiles> watched;
    {
      const std::optional<LibraryTurn> turn = watcher_turn(db_);
      auto catalog = db_->lock();
      batch = take_batch();
      // A poisoned catalogue changes nothing; the batch is still reported.
      if (catalog && !batch.paths.empty()) {
        watched = apply_watch_moves(**catalog, batch, thumbs_dir_, options_.gone_rows_wait);
      }
    }
    if (watched) {
      // What changed since the batch was taken waits in pending_ for the next one.
      const ChangedAgain changed_again = [this](const std::string& path) {
        std::lock_guard lock(pending_->mutex);
        return pending_->paths.contains(text_path(path));
      };
      index_watched_files(db_, std::move(*watched), thumbs_dir_, options_.video_tools,
                          changed_again, options_.gone_rows_wait);
    }
    return batch;
  }

  const std::shared_ptr<EventSink> events_;
  const db::SharedDb db_;
  const fs::path thumbs_dir_;
  const WatcherOptions options_;
  const std::shared_ptr<WatchSignals> signals_ = std::make_shared<WatchSignals>();
  const std::shared_ptr<PendingChanges> pending_ = std::make_shared<PendingChanges>();
  std::unique_ptr<TreeNotifier> notifier_;  // set by start()
  bool rescan_pending_ = false;             // the kernel dropped changes since the last scan
  // When the first row waiting for its picture is to settle; none while no row waits.
  std::optional<std::chrono::system_clock::time_point> wait_ends_;
};

void start_file_watcher(std::shared_ptr<EventSink> events, db::SharedDb db, fs::path thumbs_dir,
                        WatcherOptions options) {
  auto loop = std::make_shared<WatcherLoop>(std::move(events), std::move(db), std::move(thumbs_dir),
                                            std::move(options));
  spawn_detached([loop] {
    if (loop->start()) loop->run();
  });
}

void request_library_rewatch() {
  RewatchCell& cell = rewatch_cell();
  std::lock_guard lock(cell.mutex);
  if (const std::shared_ptr<WatchSignals> signals = cell.signals.lock()) signals->send_rewatch();
}

FileWatcher::FileWatcher(std::shared_ptr<EventSink> events, db::SharedDb db, fs::path thumbs_dir,
                         WatcherOptions options)
    : loop_(std::make_shared<WatcherLoop>(std::move(events), std::move(db), std::move(thumbs_dir),
                                          std::move(options))) {
  std::promise<bool> started;
  std::future<bool> watching = started.get_future();
  thread_ = std::thread([loop = loop_, started = std::move(started)]() mutable {
    run_catching_panic([&] {
      const bool ok = loop->start();
      started.set_value(ok);
      if (ok) loop->run();
    });
  });
  // A panic during start leaves the promise unset; get() then throws broken_promise,
  // which is no reason to leave the thread unjoined.
  try {
    watching.get();
  } catch (const std::future_error&) {
  }
}

FileWatcher::~FileWatcher() {
  loop_->signals()->close();
  thread_.join();
}

void FileWatcher::request_rewatch() { loop_->signals()->send_rewatch(); }

}  // namespace sorvi::scan
