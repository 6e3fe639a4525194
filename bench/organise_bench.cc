// Times the file operations on a generated library beside the standard tools doing the
// same work on the same files: a copy plan beside `cp -p`, a move plan and an archive
// beside `mv`, and the undo of each. Our copies are flushed to disk file by file and
// every step is journaled; cp and mv do neither. Prints milliseconds; asserts nothing.
//
//   organise_bench [files] [bytes per file]

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/db/catalog_db.h"
#include "core/db/media_store.h"
#include "core/organise/operations.h"
#include "synthetic_catalogue.h"

namespace {

using namespace sorvi;
namespace fs = std::filesystem;

// The library: `files` files of `bytes` bytes in folders of 100, catalogued.
std::vector<std::string> make_library(const fs::path& root, db::CatalogDb& db, int files, int bytes) {
  std::vector<std::string> paths;
  std::vector<MediaItem> rows;
  std::string content(static_cast<std::size_t>(bytes), 'x');
  for (int i = 0; i < files; ++i) {
    const fs::path path = root / fmt::format("f{:03}", i / 100) / fmt::format("IMG_{:05}.jpg", i);
    fs::create_directories(path.parent_path());
    content.replace(0, 16, fmt::format("{:016}", i));
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    MediaItem item;
    item.file_path = path.string();
    item.file_name = path.filename().string();
    item.media_type = "photo";
    rows.push_back(std::move(item));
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

double shell_ms(const std::string& command) {
  return time_ms([&] { return std::system(command.c_str()) == 0; });
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int bytes = argc > 2 ? std::atoi(argv[2]) : 64 * 1024;
  std::string pattern = (fs::temp_directory_path() / "sorvi-organise-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path work = pattern;
  const fs::path library = work / "library", destination = work / "sorted", data = work / "data";
  Result<db::CatalogDb> db = db::open_database(data / "sorvi.db");
  if (!db) return 1;
  const std::vector<std::string> paths = make_library(library, *db, files, bytes);
  organise::CatalogOperationStore store(*db, data / "thumbs" / "face_previews");
  const std::unique_ptr<organise::FileSystem> file_system = organise::make_real_file_system();
  organise::OperationContext context{*file_system, store, data / "operation_journals",
                                     data / "Sorvi_Archive"};
  std::vector<SortPlanEntry> plan;
  for (const std::string& path : paths) {
    plan.push_back({path, (destination / fs::path(path).lexically_relative(library)).string(), "copy"});
  }
  const auto apply = [&](std::string_view action) {
    for (SortPlanEntry& entry : plan) entry.action = action;
    return organise::apply_sort_plan(context, plan, false, organise::CollisionMode::kRename).has_value();
  };
  const auto undo = [&] {
    return organise::undo_newest_operation(context, std::nullopt, [](const organise::Path&) {}).has_value();
  };
  const std::string quoted_library = "'" + library.string() + "'";
  const std::string tool_target = "'" + (work / "tool").string() + "'";

  fmt::print("{} files of {} KiB\n", files, bytes / 1024);
  fmt::print("{:<20} {:>10} {:>10}\n", "", "sorvi ms", "tool ms");
  const auto row = [](std::string_view name, double ours, double tool, std::string_view how) {
    fmt::print("{:<20} {:>10.0f} {:>10}  {}\n", name, ours,
               tool < 0 ? std::string("-") : fmt::format("{:.0f}", tool), how);
  };
  const double copy = time_ms([&] { return apply("copy"); });
  row("copy plan", copy, shell_ms(fmt::format("cp -p -r {} {}", quoted_library, tool_target)),
      "cp -p -r (ours flushes each copy to disk before naming it)");
  const double undo_copy = time_ms(undo);
  row("undo of the copy", undo_copy, shell_ms(fmt::format("rm -r {}", tool_target)),
      "rm -r (ours compares each copy with its original first)");
  const double move = time_ms([&] { return apply("move"); });
  const double undo_move = time_ms(undo);
  row("move plan", move,
      shell_ms(fmt::format("mkdir {0} && find {1} -type f -print0 | xargs -0 mv -t {0}", tool_target,
                           quoted_library)),
      "find | xargs mv -t, into one folder");
  row("undo of the move", undo_move, -1, "");
  return shell_ms(fmt::format("rm -rf '{}'", work.string())) >= 0 ? 0 : 1;
}
