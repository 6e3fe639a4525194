#pragma once
// Helpers for the file-operation tests: a scratch folder with a catalogue, a library
// tree made of small files with set modification times, and snapshots of a tree (each
// file's bytes, permission bits and modification time) to prove that an operation and
// its undo leave everything as it was.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/path_text.h"
#include "base/text.h"
#include "core/db/open_database.h"
#include "core/db/media_store.h"
#include "core/organise/operations.h"
#include "testing/scratch_dir.h"

namespace sorvi::organise::testing {

using sorvi::testing::ScratchDir;
using sorvi::testing::read_file;
namespace fs = std::filesystem;

struct FileState {
  std::string bytes;  // a link holds "-> " and its target
  std::int64_t mtime_ns = 0;
  unsigned mode = 0;

  friend bool operator==(const FileState&, const FileState&) = default;
};

inline void PrintTo(const FileState& state, std::ostream* out) {
  *out << state.bytes.size() << " bytes, mtime " << state.mtime_ns << ", mode " << std::oct
       << state.mode << std::dec;
}

// Every file and link below `root` by its path relative to `root`; folders are not
// listed (their times change whenever a file passes through).
using TreeSnapshot = std::map<std::string, FileState>;

inline TreeSnapshot snapshot(const fs::path& root) {
  TreeSnapshot tree;
  if (!fs::exists(root)) return tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    FileState state;
    state.mtime_ns = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    state.mode = st.st_mode & 07777;
    state.bytes = S_ISLNK(st.st_mode) ? "-> " + fs::read_symlink(entry.path()).string()
                                      : read_file(entry.path());
    tree[fs::relative(entry.path(), root).string()] = std::move(state);
  }
  return tree;
}

// The files (not folders) below `root`, as paths relative to it.
inline std::vector<std::string> files_below(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& [path, state] : snapshot(root)) files.push_back(path);
  return files;
}

// Writes a file with the given bytes and a modification time of `second` past a fixed
// day, so that a lost time stamp shows.
inline void write_dated(const fs::path& path, std::string_view bytes, int second = 0) {
  sorvi::testing::write_file(path, bytes);
  const fs::file_time_type when =
      fs::file_time_type::clock::now() - std::chrono::hours(24 * 400) + std::chrono::seconds(second);
  fs::last_write_time(path, when);
}

// A scratch folder holding a library, a destination and the data folder with its
// catalogue; every file placed under `library` with `add_library_file` is catalogued.
class Sandbox {
 public:
  Sandbox() : db_(open_catalog()), store_(db_, data_ / "thumbs") {}

  db::CatalogDb open_catalog() {
    Result<db::CatalogDb> db = db::open_database(data_ / "sorvi.db");
    if (!db) throw std::runtime_error(db.error().full_text());
    return std::move(*db);
  }

  OperationContext context(FileSystem& fs) {
    return {fs, store_, data_ / "operation_journals", data_ / "Sorvi_Archive",
            scan::DataFolder(data_)};
  }
  OperationContext context() { return context(*real_fs_); }

  // Writes the file and gives it a catalogue row; its path text (base/path_text.h).
  std::string add_library_file(std::string_view relative, std::string_view bytes, int second = 0) {
    const fs::path path = library_ / relative;
    write_dated(path, bytes, second);
    catalogue(path_text(path));
    return path_text(path);
  }

  void catalogue(const std::string& path) {
    MediaItem item;
    item.file_path = path;
    item.file_name = std::string(last_path_component(path));
    item.media_type = "photo";
    Result<std::int64_t> id = db::upsert_media_item(db_, item);
    ASSERT_TRUE(id) << id.error().full_text();
  }

  std::string target(std::string_view relative) const { return path_text(destination_ / relative); }

  // A library with the names that trouble file operations: the same name in two
  // folders, no extension, a dot file, non-ASCII names, a name that is not UTF-8 (Latin-1
  // bytes from an old disk) and a 200-byte name.
  std::vector<std::string> add_sample_library() {
    return {
        add_library_file("a/IMG_0001.JPG", "first photo", 1),
        add_library_file("b/IMG_0001.JPG", "second photo, same name", 2),
        add_library_file("c/README", "no extension", 3),
        add_library_file("c/.hidden.jpg", "dot file", 4),
        add_library_file("d/\xC3\x84iti ja \xE9\x9B\xAA.jpg", "UTF-8 name", 5),
        add_library_file("e/" + std::string(196, 'n') + ".jpg", "a 200-byte name", 6),
        add_library_file("f/caf\xE9 2.jpg", "a Latin-1 name", 7),
    };
  }

  ScratchDir dir_;
  const fs::path library_ = dir_ / "library";
  const fs::path destination_ = dir_ / "destination";
  const fs::path data_ = dir_ / "data";
  std::unique_ptr<FileSystem> real_fs_ = make_real_file_system();
  db::CatalogDb db_;
  CatalogOperationStore store_;
};

}  // namespace sorvi::organise::testing

namespace sorvi::organise::testing {

// A plan that sends every file into one folder under its own name, so that files of
// the same name collide with each other and with what the folder holds.
inline std::vector<SortPlanEntry> plan_into(const fs::path& folder, const std::vector<std::string>& files,
                                            std::string_view action) {
  std::vector<SortPlanEntry> plan;
  for (const std::string& file : files) {
    plan.push_back({file, (folder / fs::path(file).filename()).string(), std::string(action)});
  }
  return plan;
}

// Undoes every undoable manifest, newest first; the texts of the undo failures.
inline std::vector<std::string> undo_everything(OperationContext& context) {
  std::vector<std::string> failures;
  for (int guard = 0; guard < 100; ++guard) {
    Result<std::string> undone = undo_newest_operation(context, std::nullopt);
    if (!undone) {
      if (undone.error().plain_text() == "No manifest to undo") break;
      failures.push_back(undone.error().plain_text());
      if (failures.size() > 3) break;  // an undo that cannot finish: stop asking
    }
  }
  return failures;
}

class OrganiseTest : public ::testing::Test, public Sandbox {};

// Runs `body` in a child process with a mount namespace of its own, where it may mount
// a file system; its exit code, or 77 when such a namespace cannot be had here.
inline int in_own_mount_namespace(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    const bool root = ::geteuid() == 0;
    if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    // Mounts made here must not reach the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}


}  // namespace sorvi::organise::testing
