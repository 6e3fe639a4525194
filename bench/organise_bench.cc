// Times the file operations on a generated library beside the standard tools doing the
// same work on the same files: a copy plan beside `cp -r` and `cp -p -r`, a move plan
// beside `mv`, and the undo of each. Ours is durable when it answers (every copy and
// every name flushed to disk, every step journaled) and keeps times and permissions;
// cp and mv leave the flushing to the kernel, so `cp -r` followed by `sync -f` is shown
// too. The undo of the move puts every file back into the library and its row with it:
// a file with the size and time its row recorded takes its row back as it is, and only
// a file changed while it was away is hashed, judged and indexed again. It is shown
// beside `mv` putting the same files back into their folders, and beside the indexing
// of the same files alone, which is what an undo pays for files all changed meanwhile.
// It is timed twice: on the catalogue alone, and as the undo commands run it, with the
// rows put back a short hold of the application's lock at a time.
// The files are not pictures (the same letter over and over), so their indexing reads
// and hashes them and then fails to decode them.
// With `within` 1 the sorted folder lies inside a library folder too: the rows then follow
// their files on both ways (carried), instead of being set aside and put back.
// Each figure is the median of several rounds, since the disk is shared with whatever
// else the machine does. Prints milliseconds; asserts nothing.
//
//   organise_bench [files] [bytes per file] [rounds] [within]

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/app_state.h"
#include "commands/operation_access.h"
#include "core/db/open_database.h"
#include "core/db/library_roots.h"
#include "core/db/media_store.h"
#include "core/organise/operations.h"
#include "core/scan/base_media_item.h"
#include "core/scan/media_indexer.h"
#include "pinned_cores.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
namespace fs = std::filesystem;

// The library: `files` files of `bytes` bytes in folders of 100, catalogued.
std::vector<std::string> make_library(const fs::path& root, db::CatalogDb& db, int files,
                                      int bytes) {
  std::vector<std::string> paths;
  std::vector<MediaItem> rows;
  std::string content(static_cast<std::size_t>(bytes), 'x');
  for (int i = 0; i < files; ++i) {
    const fs::path path = root / fmt::format("f{:03}", i / 100) / fmt::format("IMG_{:05}.jpg", i);
    fs::create_directories(path.parent_path());
    content.replace(0, 16, fmt::format("{:016}", i));
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    // Rows as a scan leaves them: the file's size and time recorded.
    Result<MediaItem> item = scan::base_media_item_for_path(path);
    if (!item) std::exit(1);
    item->media_type = "photo";
    rows.push_back(std::move(*item));
    paths.push_back(path.string());
  }
  for (std::size_t at = 0; at < rows.size(); at += 1000) {
    const std::size_t n = std::min<std::size_t>(1000, rows.size() - at);
    if (!db::seed_media_rows(db, std::span<const MediaItem>(rows.data() + at, n))) std::exit(1);
  }
  return paths;
}

double time_ms(const std::function<bool()>& work) {
  bench::Timer timer;
  if (!work()) {
    fmt::print(stderr, "a timed step failed\n");
    std::exit(1);
  }
  return timer.ms();
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int bytes = argc > 2 ? std::atoi(argv[2]) : 64 * 1024;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const bool within = argc > 4 && std::atoi(argv[4]) != 0;
  std::string pattern = (fs::temp_directory_path() / "sorvi-organise-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path work = pattern;
  const fs::path library = work / "library", destination = work / "sorted", data = work / "data";
  Result<db::CatalogDb> db = db::open_database(data / "sorvi.db");
  if (!db) return 1;
  const std::vector<std::string> paths = make_library(library, *db, files, bytes);
  if (within && !db::add_library_root(*db, work.string())) return 1;
  if (!shell(fmt::format("sync -f '{}'", library.string()))) return 1;
  organise::CatalogOperationStore store(*db, data / "thumbs" / "face_previews");
  const std::unique_ptr<organise::FileSystem> file_system = organise::make_real_file_system();
  organise::OperationContext context{*file_system, store, data / "operation_journals",
                                     data / "Sorvi_Archive"};
  std::vector<SortPlanEntry> plan;
  for (const std::string& path : paths) {
    plan.push_back(
        {path, (destination / fs::path(path).lexically_relative(library)).string(), "copy"});
  }
  const auto apply = [&](std::string_view action) {
    for (SortPlanEntry& entry : plan) entry.action = action;
    return organise::apply_sort_plan(context, plan, false, organise::CollisionMode::kRename)
        .has_value();
  };
  const auto undo = [&] {
    return organise::undo_newest_operation(context, std::nullopt).has_value();
  };
  // The same undo as the commands run it: the catalogue behind the application's shared
  // lock, the rows put back a short hold at a time, on a connection of its own.
  Result<db::CatalogDb> door_db = db::open_database(data / "sorvi.db");
  if (!door_db) return 1;
  AppState state{.thumbs_dir = data / "thumbs",
                 .data_dir = data,
                 .db = db::make_shared_db(std::move(*door_db))};
  commands::SharedOperationStore door_store(state);
  organise::OperationContext door_context = commands::operation_context(state, door_store);
  const auto undo_by_door = [&] {
    return organise::undo_newest_operation(door_context, std::nullopt).has_value();
  };
  const std::string quoted_library = "'" + library.string() + "'";
  const std::string tool = "'" + (work / "tool").string() + "'";
  const std::string moved = "'" + (work / "moved").string() + "'";
  // Each round starts with the disk settled, so that no round pays for another's writes.
  const auto settle = [&] { return shell(fmt::format("sync -f {}", quoted_library)); };

  std::vector<double> copy, undo_copy, cp, cp_p, cp_sync, rm, move, undo_move, undo_move_door,
      mv, mv_back, index;
  for (int round = 0; round < rounds; ++round) {
    settle();
    copy.push_back(time_ms([&] { return apply("copy"); }));
    undo_copy.push_back(time_ms(undo));
    settle();
    cp.push_back(time_ms([&] { return shell(fmt::format("cp -r {} {}", quoted_library, tool)); }));
    shell(fmt::format("rm -r {}", tool));
    settle();
    cp_p.push_back(
        time_ms([&] { return shell(fmt::format("cp -p -r {} {}", quoted_library, tool)); }));
    shell(fmt::format("rm -r {}", tool));
    settle();
    cp_sync.push_back(time_ms(
        [&] { return shell(fmt::format("cp -r {0} {1} && sync -f {1}", quoted_library, tool)); }));
    // Removing copies that are on disk, as ours are, costs more than removing ones the
    // kernel has not written yet.
    rm.push_back(time_ms([&] { return shell(fmt::format("rm -r {}", tool)); }));
    settle();
    move.push_back(time_ms([&] { return apply("move"); }));
    undo_move.push_back(time_ms(undo));
    settle();
    move.push_back(time_ms([&] { return apply("move"); }));
    undo_move_door.push_back(time_ms(undo_by_door));
    shell(fmt::format("cp -r {} {}", quoted_library, moved));
    settle();
    mv.push_back(time_ms([&] {
      return shell(
          fmt::format("mkdir {0} && find {1} -type f -print0 | xargs -0 mv -t {0}", tool, moved));
    }));
    shell(fmt::format("rm -r {} {}", tool, moved));
    // The files moved back into folders of the same names, as the undo does.
    shell(fmt::format("cp -r {} {}", quoted_library, moved));
    settle();
    mv_back.push_back(time_ms([&] {
      return shell(fmt::format(
          "mkdir {0} && for d in {1}/*; do mkdir {0}/\"${{d##*/}}\" && mv \"$d\"/* {0}/\"${{d##*/}}\"/ "
          "|| exit 1; done",
          tool, moved));
    }));
    shell(fmt::format("rm -r {} {}", tool, moved));
    // The indexing the undo does of each file it put back, alone, into a catalogue of
    // its own.
    settle();
    Result<db::CatalogDb> scratch = db::open_database(work / "index" / "sorvi.db");
    if (!scratch) return 1;
    index.push_back(time_ms([&] {
      for (const std::string& path : paths) {
        (void)scan::index_media_file(*scratch, path, work / "index" / "thumbs");
      }
      return true;
    }));
    fs::remove_all(work / "index");
  }

  fmt::print("{} files of {} KiB, median of {} rounds, {} cores ({} hardware threads), {}\n",
             files, bytes / 1024, rounds, bench::allowed_cores(),
             std::thread::hardware_concurrency(),
             within ? "moved within the library (rows carried)"
                    : "moved out of the library (rows set aside)");
  fmt::print("{:<18} {:>9} {:>9} {:>7}  {}\n", "", "sorvi ms", "tool ms", "ratio", "tool");
  const auto row = [](std::string_view name, double ours, double tool_ms, std::string_view how) {
    fmt::print("{:<18} {:>9.0f} {:>9.0f} {:>6.1f}x  {}\n", name, ours, tool_ms, ours / tool_ms,
               how);
  };
  const double copy_ms = bench::median(copy);
  row("copy plan", copy_ms, bench::median(cp), "cp -r");
  row("", copy_ms, bench::median(cp_p), "cp -p -r (keeps times and permissions, as ours)");
  row("", copy_ms, bench::median(cp_sync), "cp -r && sync -f (on disk when it ends, as ours)");
  row("undo of the copy", bench::median(undo_copy), bench::median(rm),
      "rm -r of copies on disk (ours first checks each copy against its original)");
  row("move plan", bench::median(move), bench::median(mv), "find | xargs mv -t, into one folder");
  row("undo of the move", bench::median(undo_move), bench::median(mv_back),
      "mv of every file back into its folder");
  row("", bench::median(undo_move_door), bench::median(mv_back),
      "the same, through the commands: the rows put back a short hold of the lock at a time");
  row("", bench::median(undo_move), bench::median(index),
      "the indexing of the same files alone (an undo of files all changed meanwhile)");
  return shell(fmt::format("rm -rf '{}'", work.string())) ? 0 : 1;
}
