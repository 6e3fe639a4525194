#include "app/startup.h"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "app/compact_forms.h"
#include "app/kept_between_starts.h"
#include "app/launch_dialogs.h"
#include "base/panic.h"
#include "base/text.h"
#include "commands/organise_commands.h"
#include "commands/place_figures.h"
#include "core/db/open_database.h"
#include "core/db_engine/page_size.h"

namespace sorvi::app {

namespace {

void create_directories_ignoring_failure(const std::filesystem::path& dir) {
  std::error_code ignored;  // a folder that cannot be made shows up when the catalogue opens
  std::filesystem::create_directories(dir, ignored);
}

// Rewrites the catalogue once when that is due (page_size.h), saying how far it has
// come: at a million items it takes a minute, before the window or the door can open. A
// failure is logged and the old file is opened as it is.
void upgrade_page_size(const std::filesystem::path& catalogue, const SetupServices& services) {
  db::PageSizeUpgrade options;
  options.progress = [](const db::PageSizeProgress& progress) {
    std::fprintf(stderr,
                 "sorvi: rewriting the catalogue, once: %.1f GB written of a %.1f GB "
                 "catalogue\n",
                 static_cast<double>(progress.written) / 1e9,
                 static_cast<double>(progress.old_size) / 1e9);
  };
  Result<bool> upgraded = db::upgrade_page_size(catalogue, options);
  if (!upgraded) {
    services.launch_log->append("catalogue kept as it is: " + upgraded.error().full_text());
  } else if (*upgraded) {
    std::fprintf(stderr, "sorvi: the catalogue is rewritten\n");
  }
}

// Opens the catalogue, offering the reset when that fails; the error is the text the
// hook returns.
std::expected<db::CatalogDb, std::string> open_catalogue(const std::filesystem::path& catalogue,
                                                         const SetupServices& services) {
  Result<db::CatalogDb> opened = db::open_database(catalogue);
  if (opened) return std::move(*opened);

  const std::string first = opened.error().full_text();
  services.launch_log->append(first);
  if (!confirm_database_reset(*services.dialogs, first)) {
    show_fatal_dialog(*services.dialogs, kStartupErrorTitle, first);
    return std::unexpected(first);
  }
  set_aside_database_files(catalogue);
  Result<db::CatalogDb> reopened = db::open_database(catalogue);
  if (reopened) return std::move(*reopened);
  const std::string second = "Database reset failed: " + reopened.error().full_text();
  show_fatal_dialog(*services.dialogs, kStartupErrorTitle, second);
  return std::unexpected(second);
}

// Opens the catalogue with its looks and faces in their compact forms (compact_forms.h),
// and when that or an older build left it worth rewriting, closes it, rewrites it and
// opens it again. Values that could not be compacted are logged and read as they are.
std::expected<db::CatalogDb, std::string> open_compact_catalogue(
    const std::filesystem::path& catalogue, const SetupServices& services) {
  {
    std::expected<db::CatalogDb, std::string> opened = open_catalogue(catalogue, services);
    if (!opened) return opened;
    if (Result<bool> compacted = compact_stored_forms(*opened); !compacted) {
      services.launch_log->append("catalogue values kept in their forms: " +
                                  compacted.error().full_text());
    }
    Result<bool> due = db::rewrite_is_due(*opened->lock());
    if (!due || !*due) return opened;
  }  // closed: the rewrite needs the file alone
  upgrade_page_size(catalogue, services);
  return open_catalogue(catalogue, services);
}

}  // namespace

std::expected<RunningApp, SetupFailure> setup_app(const SetupServices& services) {
  Result<std::filesystem::path> resolved = services.resolve_data_dir();
  if (!resolved) {
    const std::string text = resolved.error().full_text();
    show_fatal_dialog(*services.dialogs, kStartupErrorTitle, text);
    return std::unexpected(SetupFailure{false, text});
  }
  const std::filesystem::path data_dir = *resolved;
  create_directories_ignoring_failure(data_dir);
  services.launch_log->set_folder(data_dir);
  const std::filesystem::path catalogue = data_dir / kCatalogueFileName;
  const std::filesystem::path thumbs_dir = data_dir / kThumbsDirName;
  create_directories_ignoring_failure(thumbs_dir);

  // Taken before the catalogue is opened, so that a second instance is never offered to
  // reset a catalogue that the first one is using.
  RunningApp running;
  Result<std::optional<InstanceLock>> lock = InstanceLock::try_acquire(data_dir);
  if (!lock) {
    services.launch_log->append("instance lock unavailable: " + lock.error().full_text());
  } else if (!lock->has_value()) {
    const std::string text = fmt::format(
        "Sorvi is already running with the data directory {}. Close it first, or start this "
        "one with another data directory (--data-dir or SORVI_DATA_DIR).",
        display_path(data_dir));
    services.launch_log->append(text);
    show_fatal_dialog(*services.dialogs, kAlreadyRunningTitle, text);
    return std::unexpected(SetupFailure{true, text});
  } else {
    running.instance_lock = std::move(*lock);
  }

  std::expected<db::CatalogDb, std::string> opened = open_compact_catalogue(catalogue, services);
  if (!opened) return std::unexpected(SetupFailure{false, opened.error()});
  db::SharedDb shared = db::make_shared_db(std::move(*opened));

  bool watcher_enabled = false;
  bool agreement_accepted = false;
  {
    Result<Poisonable<db::CatalogDb>::Guard> guard = shared->lock();
    if (!guard) return std::unexpected(SetupFailure{false, guard.error().plain_text()});
    watcher_enabled = services.file_watcher_enabled(**guard);
    agreement_accepted = services.agreement_accepted(**guard);
  }

  running.state = std::make_shared<const AppState>(AppState{
      .thumbs_dir = thumbs_dir,
      .data_dir = data_dir,
      .db = shared,
      .readers = std::make_shared<db::CatalogReaders>(catalogue, kCatalogueReaders,
                                                      kShortReadConnections),
      .ai_settings = services.ai_settings,
      .face_groups = kept_face_groups(data_dir),
      .duplicate_groups = kept_duplicate_runs(data_dir),
  });
  // What killed runs and undos left unfinished on the catalogue is finished at once,
  // beside the first commands, once no other process has the library.
  spawn_detached([handle = services.handle, state = running.state] {
    commands::finish_interrupted_operations(handle, *state);
  });
  // The map's places take a quarter of a second to read at a million items, and the
  // summary its year slider moves over as long again; read here one after the other, on
  // a reader beside the first commands, the map's first visit and first move find them.
  spawn_detached([state = running.state] { commands::read_map_places_ahead(*state); });
  services.start_ai_prefetch(services.handle, data_dir, services.ai_settings);
  if (watcher_enabled) services.start_file_watcher(services.handle, *running.state);
  if (services.make_update_check && !agreement_accepted) {
    // The first run says what goes online before anything does.
    services.launch_log->append("update check skipped: the agreement is not accepted yet");
  } else if (services.make_update_check) {
    spawn_detached([make = services.make_update_check, log = services.launch_log] {
      check_updates_at_launch(make, *log);
    });
  }
  return running;
}

void panic_on_setup_failure(std::string_view text) {
  panic(fmt::format("Failed to setup app: error encountered during setup hook: {}", text));
}

}  // namespace sorvi::app
