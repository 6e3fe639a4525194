#pragma once
// MemoryFileSystem: a file system held in memory that knows which of its changes have
// reached the disk, for proving that no interruption loses a file: a call made to fail,
// the process dying before any given call, or the power going at that moment.
//
// The disk it models behaves like a journaling file system (ext4's ordered mode):
// - a file's bytes are durable once the file is flushed;
// - the changes to names (creating, renaming, removing) are durable in the order they
//   were made, per device: flushing a folder makes durable every change up to the
//   last one that touched it; a rename is one change, never half of one;
// - when the power goes, each device keeps its durable changes and, of the rest, a
//   first part chosen by the cut (none, all, or a random number); each file keeps its
//   durable bytes and, of its newer bytes, what the cut chooses (none, all, or a
//   random first part: a torn write).
// A journal's lines reach its file at sync(), as on the real file system.
//
// Paths are absolute; folders below a mounted folder lie on its device (the root is
// device 1). Calls are counted from 1 across every method, the journals' included;
// the helpers for setting up and reading a test's files are not calls.
//
// One thread at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/organise/file_system.h"

namespace sorvi::organise::testing {

class MemoryFileSystem final : public FileSystem {
 public:
  enum class Cut {
    kNothingSurvives,  // only what was flushed
    kEverythingSurvives,
    kSomeSurvives,  // a random part of what was not flushed
  };

  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Set-up and inspection; durable at once, and not counted as calls.
  void mount(const Path& folder, std::uint64_t device);
  void add_file(const Path& path, std::string bytes, std::int64_t mtime = 0, unsigned mode = 0644);
  void add_link(const Path& path, std::string target);
  // Every file and link below `folder` (relative path: bytes, or "-> target" for a
  // link, followed by " @mtime mode"), so that a comparison shows bytes and attributes.
  std::map<std::string, std::string> tree(const Path& folder) const;
  std::optional<std::string> bytes_of(const Path& path) const;

  // Faults, by call number (from 1).
  void fail_at(std::size_t call, int error = EIO);
  void die_at(std::size_t call);  // that call and every later one fails, changing nothing
  // From that call on, every call that would change `device` fails with EROFS.
  void read_only_from(std::size_t call, std::uint64_t device);
  // The first call of the method (its name, as "copy_new") on a path in `folder` fails.
  void fail_on(std::string method, const Path& folder, int error);
  // The power goes now: what was not durable is lost, as `cut` chooses.
  void cut_power(Cut cut, std::mt19937& random);
  // Calls work again (after a death or a cut), and no fault is planned.
  void restart();

  std::size_t calls() const { return calls_; }
  bool dead() const { return dead_; }

  // FileSystem.
  Result<std::optional<Entry>> look(const Path& path) override;
  Status make_folders(const Path& folder) override;
  Result<Placement> rename_new(const Path& from, const Path& to) override;
  Result<Placement> copy_new(const Path& from, const Path& to) override;
  Result<Placement> write_new(const Path& path, std::string_view bytes) override;
  Status remove_file(const Path& path) override;
  Result<bool> same_contents(const Path& a, const Path& b) override;
  Result<std::string> read_small_file(const Path& path, std::size_t max_bytes) override;
  Status flush_files(std::span<const Path> files) override;
  Status flush_folders(std::span<const Path> folders) override;
  Result<std::unique_ptr<JournalWriter>> start_journal(const Path& folder,
                                                       std::string_view name) override;
  Result<std::vector<ClaimedJournal>> claim_abandoned_journals(const Path& folder,
                                                               std::string_view suffix) override;

 private:
  class Writer;
  struct Node;
  // One change of names: in folder `folder`, `name` now names `node` (none: removed).
  struct NameChange {
    std::uint64_t folder;
    std::string name;
    std::optional<std::uint64_t> node;
  };
  struct Change {
    std::vector<NameChange> names;  // made together
  };
  struct Device {
    std::vector<Change> pending;  // not durable yet, in order
  };

  // Counts the call of `method` on `path` and applies the planned fault; an error when
  // the call must fail.
  Status enter(std::string_view method, const Path& path,
               std::optional<std::uint64_t> changes_device = std::nullopt);
  std::uint64_t device_for(const Path& path) const;
  std::optional<std::uint64_t> find(const Path& path) const;  // the node at `path`
  Result<std::uint64_t> parent_folder(const Path& path) const;
  std::uint64_t new_node(std::uint64_t device, bool folder);
  void change(std::uint64_t device, Change change);
  void make_durable(std::uint64_t device, std::size_t count);
  Result<Placement> create_file(const Path& path, std::string bytes, std::int64_t mtime,
                                unsigned mode);
  void add_durably(const Path& path, std::uint64_t node);

  std::map<std::uint64_t, std::unique_ptr<Node>> nodes_;
  std::map<std::uint64_t, Device> devices_;
  std::map<std::string, std::uint64_t> mounts_;  // folder path: device
  std::uint64_t next_node_ = 2;
  std::set<std::uint64_t> locked_;  // journal files a live writer or claim holds

  std::size_t calls_ = 0;
  std::size_t fail_call_ = 0;
  int fail_error_ = EIO;
  std::size_t die_call_ = 0;
  std::size_t read_only_call_ = 0;
  std::uint64_t read_only_device_ = 0;
  bool dead_ = false;
  std::string fail_method_;
  Path fail_folder_;
  int fail_method_error_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // writers outlive no file system
};

}  // namespace sorvi::organise::testing
