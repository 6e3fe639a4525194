/*
 * Models a disk as numbered nodes that each hold two states, what the running system sees and what
 * would outlast a power cut. A counted call first passes enter(), which may fail it by plan, then
 * resolves paths with find(). Edits to names go through change(), which alters the running state
 * at once and queues the edit on its device until make_durable() replays it into the durable
 * state. File bytes take a separate route, through flush_files() or a journal's sync().
 * cut_power() settles a part of what waits and resets the running state to the durable one; calls
 * then fail until restart().
 */
#include "memory_file_system.h"

#include <fmt/format.h>

#include <cerrno>

namespace sorvi::organise::testing {

namespace {
// Ids handed out by new_node() start at 2, so this one cannot be given to another node.
constexpr std::uint64_t kRoot = 1;
}

// A node stays in nodes_ after its last name is gone, so queued changes, writers and locks can
// keep referring to it by id. Between calls, durable_bytes is either empty or equal to bytes,
// since every flush copies the whole content.
struct MemoryFileSystem::Node {
  EntryKind kind = EntryKind::kFile;
  std::uint64_t device = 1;
  std::string bytes;          // a file's, as the running system sees them
  std::string durable_bytes;  // what a power cut leaves of them
  std::string link;
  std::int64_t mtime = 0;
  unsigned mode = 0644;
  std::map<std::string, std::uint64_t> children;          // a folder's names
  std::map<std::string, std::uint64_t> durable_children;  // what a power cut leaves of them
};

class MemoryFileSystem::Writer final : public JournalWriter {
 public:
  Writer(MemoryFileSystem& fs, std::uint64_t node) : fs_(fs), node_(node), alive_(fs.alive_) {}
  ~Writer() override {
    // A process that goes lets go of its locks, whatever became of its lines.
    if (!alive_.expired()) fs_.locked_.erase(node_);
  }
  // Only buffers, so it is not counted as a call and no planned fault can hit it. Appending "a"
  // and "b" leaves "a\nb\n" waiting, and the file is unchanged until sync().
  Status append_line(std::string_view line) override {
    waiting_.append(line);
    waiting_.push_back('\n');
    return {};
  }
  Status sync() override {
    Node& node = *fs_.nodes_.at(node_);
    // On failure the waiting lines stay in the buffer and the file keeps its old bytes. Passing
    // the node's device lets read_only_from() reach journals too. The empty path means that
    // fail_on() matches a sync only when its folder is empty.
    if (Status entered = fs_.enter("sync", {}, node.device); !entered) return entered;
    node.bytes += waiting_;
    node.durable_bytes = node.bytes;
    waiting_.clear();
    return {};
  }

 private:
  MemoryFileSystem& fs_;
  const std::uint64_t node_;
  // Expires with the file system, so that a writer destroyed later does not reach through fs_ to a
  // set that is gone.
  std::weak_ptr<bool> alive_;
  std::string waiting_;
};

MemoryFileSystem::MemoryFileSystem() {
  auto root = std::make_unique<Node>();
  root->kind = EntryKind::kFolder;
  nodes_[kRoot] = std::move(root);
}

// Defined here because Node is incomplete in the header, and destroying nodes_ needs the full
// type.
MemoryFileSystem::~MemoryFileSystem() = default;

// ---- Set-up and inspection ---------------------------------------------------------

void MemoryFileSystem::add_durably(const Path& path, std::uint64_t node) {
  std::uint64_t folder = kRoot;
  const Path parent = path.parent_path();
  for (const Path& part : parent.relative_path()) {
    // This reference stays valid while new_node() inserts into nodes_, because the map owns each
    // node through a pointer.
    Node& current = *nodes_.at(folder);
    auto found = current.children.find(part.native());
    if (found == current.children.end()) {
      const std::uint64_t made = new_node(current.device, /*folder=*/true);
      current.children[part.native()] = made;
      current.durable_children[part.native()] = made;
      folder = made;
    } else {
      folder = found->second;
    }
  }
  Node& owner = *nodes_.at(folder);
  // A mounted folder keeps its own device; anything else lies on its folder's.
  if (!mounts_.contains(path.native())) nodes_.at(node)->device = owner.device;
  owner.children[path.filename().native()] = node;
  owner.durable_children[path.filename().native()] = node;
}

void MemoryFileSystem::mount(const Path& folder, std::uint64_t device) {
  // Must be recorded before add_durably(), which otherwise gives the new folder its parent's
  // device. After mount("/m", 2), a file added as "/m/x/f" lies on device 2, and so does the
  // folder "x" made for it. The name is bound to a new, empty folder, so mount before adding files
  // below it.
  mounts_[folder.native()] = device;
  add_durably(folder, new_node(device, /*folder=*/true));
}

void MemoryFileSystem::add_file(const Path& path, std::string bytes, std::int64_t mtime,
                                unsigned mode) {
  // Device 1 is provisional: add_durably() replaces it with the device of the folder that receives
  // the file.
  const std::uint64_t node = new_node(1, /*folder=*/false);
  Node& file = *nodes_.at(node);
  file.durable_bytes = bytes;
  file.bytes = std::move(bytes);
  file.mtime = mtime;
  file.mode = mode;
  add_durably(path, node);
}

void MemoryFileSystem::add_link(const Path& path, std::string target) {
  const std::uint64_t node = new_node(1, /*folder=*/false);
  nodes_.at(node)->kind = EntryKind::kLink;
  nodes_.at(node)->link = std::move(target);
  add_durably(path, node);
}

// Shows the running state, not the durable one. A file "/a/b" with bytes "x", mtime 5 and mode
// 0644 appears in tree("/") as "a/b" with the value "x @5 644". A link shows its target alone, an
// empty folder leaves no entry, and a missing folder gives an empty map.
std::map<std::string, std::string> MemoryFileSystem::tree(const Path& folder) const {
  std::map<std::string, std::string> files;
  const std::optional<std::uint64_t> start = find(folder);
  if (!start || nodes_.at(*start)->kind != EntryKind::kFolder) return files;
  // A std::function rather than auto, so that the lambda can call itself by name.
  const std::function<void(std::uint64_t, const std::string&)> walk =
      [&](std::uint64_t id, const std::string& prefix) {
        for (const auto& [name, child] : nodes_.at(id)->children) {
          const Node& node = *nodes_.at(child);
          const std::string path = prefix.empty() ? name : prefix + "/" + name;
          if (node.kind == EntryKind::kFolder) {
            walk(child, path);
          } else if (node.kind == EntryKind::kLink) {
            files[path] = "-> " + node.link;
          } else {
            files[path] = fmt::format("{} @{} {:o}", node.bytes, node.mtime, node.mode);
          }
        }
      };
  walk(*start, "");
  return files;
}

std::optional<std::string> MemoryFileSystem::bytes_of(const Path& path) const {
  const std::optional<std::uint64_t> node = find(path);
  if (!node || nodes_.at(*node)->kind != EntryKind::kFile) return std::nullopt;
  return nodes_.at(*node)->bytes;
}

// ---- Faults ------------------------------------------------------------------------

void MemoryFileSystem::fail_at(std::size_t call, int error) {
  // Compared with the running total of calls, which restart() does not reset: to hit the next
  // call, plan calls() + 1. Zero plans nothing, as enter() counts before it compares.
  fail_call_ = call;
  fail_error_ = error;
}

void MemoryFileSystem::die_at(std::size_t call) { die_call_ = call; }

void MemoryFileSystem::read_only_from(std::size_t call, std::uint64_t device) {
  read_only_call_ = call;
  read_only_device_ = device;
}

void MemoryFileSystem::cut_power(Cut cut, std::mt19937& random) {
  // Both ends are included, so a random cut can also keep nothing or everything.
  const auto some = [&](std::size_t most) {
    return std::uniform_int_distribution<std::size_t>(0, most)(random);
  };
  for (auto& [device, state] : devices_) {
    const std::size_t pending = state.pending.size();
    const std::size_t kept = cut == Cut::kEverythingSurvives ? pending
                             : cut == Cut::kNothingSurvives  ? 0
                                                             : some(pending);
    // Only a first part can be kept, so a later change never survives without the earlier ones on
    // its device. With three changes pending and a draw of 2, the first two survive. This has to
    // precede the loop over the nodes, which copies the durable names back.
    make_durable(device, kept);
    state.pending.clear();
  }
  for (auto& [id, node] : nodes_) {
    node->children = node->durable_children;
    if (node->bytes != node->durable_bytes) {
      if (cut == Cut::kEverythingSurvives) node->durable_bytes = node->bytes;
      // Whenever the two differ, durable_bytes is still empty, so a random prefix cannot take away
      // bytes that were flushed.
      if (cut == Cut::kSomeSurvives)
        node->durable_bytes = node->bytes.substr(0, some(node->bytes.size()));
      node->bytes = node->durable_bytes;
    }
  }
  // The processes go down with the power: calls fail until restart(), and the journals' locks are
  // dropped so that the files can be claimed afterwards.
  dead_ = true;
  locked_.clear();
}

void MemoryFileSystem::fail_on(std::string method, const Path& folder, int error) {
  fail_method_ = std::move(method);
  fail_folder_ = folder;
  fail_method_error_ = error;
}

void MemoryFileSystem::restart() {
  dead_ = false;
  fail_call_ = die_call_ = read_only_call_ = 0;
  fail_method_.clear();
}

// Must run before a method changes anything, so that a failed call leaves the tree as it was. A
// call that fails is counted as well. Callers pass `changes_device` only when they would alter
// that device; without it the read-only fault does not apply.
Status MemoryFileSystem::enter(std::string_view method, const Path& path,
                               std::optional<std::uint64_t> changes_device) {
  ++calls_;
  // Compares the parent of the path, which is why methods that work on a folder pass it with a
  // trailing separator: the parent of "/a/" is "/a". The plan is cleared once it fires, and it is
  // tested before the faults planned by number.
  if (!fail_method_.empty() && method == fail_method_ && path.parent_path() == fail_folder_) {
    fail_method_.clear();
    return fail_errno(fail_method_error_);
  }
  if (dead_) return fail("the process is gone");
  if (calls_ == die_call_) {
    dead_ = true;
    return fail("the process is gone");
  }
  if (calls_ == fail_call_) return fail_errno(fail_error_);
  // Zero needs its own test here, because every call number is at or above it.
  if (changes_device && read_only_call_ != 0 && calls_ >= read_only_call_ &&
      *changes_device == read_only_device_) {
    return fail_errno(EROFS);
  }
  return {};
}

// ---- The model ---------------------------------------------------------------------

std::optional<std::uint64_t> MemoryFileSystem::find(const Path& path) const {
  std::uint64_t at = kRoot;
  for (const Path& part : path.relative_path()) {
    // A trailing separator produces an empty last part, so "/a/" finds the same node as "/a".
    if (part.empty()) continue;
    const Node& node = *nodes_.at(at);
    if (node.kind != EntryKind::kFolder) return std::nullopt;
    const auto found = node.children.find(part.native());
    if (found == node.children.end()) return std::nullopt;
    at = found->second;
  }
  return at;
}

// Climbs to the nearest ancestor that exists, since the path may be about to be created. With only
// "/m" present on device 2, "/m/new/f" gives 2. The climb ends at the root at the latest, which
// find() always resolves.
std::uint64_t MemoryFileSystem::device_for(const Path& path) const {
  for (Path at = path;; at = at.parent_path()) {
    if (const std::optional<std::uint64_t> node = find(at)) return nodes_.at(*node)->device;
    if (at == at.parent_path()) return 1;
  }
}

Result<std::uint64_t> MemoryFileSystem::parent_folder(const Path& path) const {
  const std::optional<std::uint64_t> parent = find(path.parent_path());
  if (!parent) return fail_errno(ENOENT);
  if (nodes_.at(*parent)->kind != EntryKind::kFolder) return fail_errno(ENOTDIR);
  return *parent;
}

// The node has no name yet; it becomes reachable only through change() or add_durably(). Ids are
// not reused.
std::uint64_t MemoryFileSystem::new_node(std::uint64_t device, bool folder) {
  auto node = std::make_unique<Node>();
  node->kind = folder ? EntryKind::kFolder : EntryKind::kFile;
  node->device = device;
  const std::uint64_t id = next_node_++;
  nodes_[id] = std::move(node);
  return id;
}

// The whole group is queued as one entry, so that a cut keeps or loses it together. A rename
// relies on this: split in two, it could lose the file or leave it under both names.
void MemoryFileSystem::change(std::uint64_t device, Change made) {
  for (const NameChange& name : made.names) {
    Node& folder = *nodes_.at(name.folder);
    if (name.node) {
      folder.children[name.name] = *name.node;
    } else {
      folder.children.erase(name.name);
    }
  }
  devices_[device].pending.push_back(std::move(made));
}

// Replays the oldest `count` changes into the durable maps and drops them from the queue; a larger
// count means all of them. Replaying works even for a file removed since, because its node is
// still in nodes_.
void MemoryFileSystem::make_durable(std::uint64_t device, std::size_t count) {
  std::vector<Change>& pending = devices_[device].pending;
  count = std::min(count, pending.size());
  for (std::size_t i = 0; i < count; ++i) {
    for (const NameChange& name : pending[i].names) {
      Node& folder = *nodes_.at(name.folder);
      if (name.node) {
        folder.durable_children[name.name] = *name.node;
      } else {
        folder.durable_children.erase(name.name);
      }
    }
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
}

// Does not count a call, as the methods that use it have already passed enter(). An existing name
// of any kind gives kTaken and is left alone.
Result<Placement> MemoryFileSystem::create_file(const Path& path, std::string bytes,
                                                std::int64_t mtime, unsigned mode) {
  Result<std::uint64_t> folder = parent_folder(path);
  if (!folder) return fail(std::move(folder.error()));
  if (find(path)) return Placement::kTaken;
  const std::uint64_t device = nodes_.at(*folder)->device;
  const std::uint64_t id = new_node(device, /*folder=*/false);
  Node& file = *nodes_.at(id);
  // durable_bytes stays empty, so name and content need separate flushes. After writing "x" and
  // flushing only the folder, a cut with kNothingSurvives leaves the file in place with no bytes.
  file.bytes = std::move(bytes);
  file.mtime = mtime;
  file.mode = mode;
  change(device, {{{*folder, path.filename().native(), id}}});
  return Placement::kDone;
}

// ---- FileSystem --------------------------------------------------------------------

Result<std::optional<Entry>> MemoryFileSystem::look(const Path& path) {
  if (Status entered = enter("look", path); !entered) return fail(std::move(entered.error()));
  const std::optional<std::uint64_t> node = find(path);
  // A missing path is a successful answer with no entry, not an error.
  if (!node) return std::optional<Entry>();
  const Node& found = *nodes_.at(*node);
  return Entry{found.kind, found.device, *node, found.bytes.size()};
}

// Settles every pending change on the device, not just the new folders, so an earlier unflushed
// rename there becomes durable too. This happens even when all the folders already exist.
Status MemoryFileSystem::make_folders(const Path& folder) {
  const std::uint64_t device = device_for(folder);
  if (Status entered = enter("make_folders", folder / "", device); !entered) return entered;
  std::uint64_t at = kRoot;
  for (const Path& part : folder.relative_path()) {
    if (part.empty()) continue;
    Node& node = *nodes_.at(at);
    // Reached before anything is made: once one folder is new, it is empty and all the parts below
    // it are new as well. ENOTDIR therefore leaves no half-built path.
    if (node.kind != EntryKind::kFolder) return fail_errno(ENOTDIR);
    const auto found = node.children.find(part.native());
    if (found != node.children.end()) {
      at = found->second;
      continue;
    }
    const std::uint64_t made = new_node(node.device, /*folder=*/true);
    change(node.device, {{{at, part.native(), made}}});
    at = made;
  }
  if (nodes_.at(at)->kind != EntryKind::kFolder) return fail_errno(ENOTDIR);
  // Each new folder is flushed in its parent, which on this disk is every change so far.
  make_durable(device, devices_[device].pending.size());
  return {};
}

Result<Placement> MemoryFileSystem::rename_new(const Path& from, const Path& to) {
  // A fault planned with fail_on() is matched against the source's folder here, but against the
  // target's in copy_new().
  if (Status entered = enter("rename_new", from, device_for(from)); !entered)
    return fail(std::move(entered.error()));
  const std::optional<std::uint64_t> node = find(from);
  if (!node) return fail_errno(ENOENT);
  Result<std::uint64_t> from_folder = parent_folder(from);
  Result<std::uint64_t> to_folder = parent_folder(to);
  if (!to_folder) return fail(std::move(to_folder.error()));
  // Checked before the devices, so a taken name on another device gives kTaken rather than
  // kOtherDevice. Renaming a path to itself also gives kTaken.
  if (find(to)) return Placement::kTaken;
  const std::uint64_t device = nodes_.at(*node)->device;
  if (nodes_.at(*to_folder)->device != device) return Placement::kOtherDevice;
  // The same node moves to the new name, so its unflushed bytes, its lock and, for a folder,
  // everything below it go along.
  change(device, {{{*from_folder, from.filename().native(), std::nullopt},
                   {*to_folder, to.filename().native(), *node}}});
  return Placement::kDone;
}

Result<Placement> MemoryFileSystem::copy_new(const Path& from, const Path& to) {
  if (Status entered = enter("copy_new", to, device_for(to)); !entered)
    return fail(std::move(entered.error()));
  const std::optional<std::uint64_t> node = find(from);
  if (!node) return fail_errno(ENOENT);
  const Node& source = *nodes_.at(*node);
  if (source.kind == EntryKind::kLink) return fail_errno(ELOOP);
  if (source.kind != EntryKind::kFile) return fail("not a regular file");
  // The copy is a new node with the source's mtime and mode, and its bytes need their own flush
  // even if the source's were durable.
  return create_file(to, source.bytes, source.mtime, source.mode);
}

Result<Placement> MemoryFileSystem::write_new(const Path& path, std::string_view bytes) {
  if (Status entered = enter("write_new", path, device_for(path)); !entered)
    return fail(std::move(entered.error()));
  return create_file(path, std::string(bytes), 0, 0644);
}

Status MemoryFileSystem::remove_file(const Path& path) {
  if (Status entered = enter("remove_file", path, device_for(path)); !entered) return entered;
  const std::optional<std::uint64_t> node = find(path);
  if (!node) return fail_errno(ENOENT);
  if (nodes_.at(*node)->kind == EntryKind::kFolder) return fail_errno(EISDIR);
  Result<std::uint64_t> folder = parent_folder(path);
  // Only the name goes, and a link is removed without touching its target. Until the change is
  // durable, a cut can bring the name back.
  change(nodes_.at(*folder)->device, {{{*folder, path.filename().native(), std::nullopt}}});
  return {};
}

Result<bool> MemoryFileSystem::same_contents(const Path& a, const Path& b) {
  if (Status entered = enter("same_contents", b); !entered) return fail(std::move(entered.error()));
  const std::optional<std::uint64_t> first = find(a), second = find(b);
  if (!first || !second) return fail_errno(ENOENT);
  const Node &left = *nodes_.at(*first), &right = *nodes_.at(*second);
  // A link or a folder on either side counts as different, not as an error. Times and modes play
  // no part in the comparison.
  if (left.kind != EntryKind::kFile || right.kind != EntryKind::kFile) return false;
  return left.bytes == right.bytes;
}

Result<std::string> MemoryFileSystem::read_small_file(const Path& path, std::size_t max_bytes) {
  if (Status entered = enter("read_small_file", path); !entered)
    return fail(std::move(entered.error()));
  const std::optional<std::uint64_t> node = find(path);
  if (!node) return fail_errno(ENOENT);
  const Node& file = *nodes_.at(*node);
  if (file.kind != EntryKind::kFile) return fail("not a regular file");
  // A file of exactly max_bytes is still read.
  if (file.bytes.size() > max_bytes) return fail("larger than {} bytes", max_bytes);
  return file.bytes;
}

// Makes bytes durable but not the names that lead to them. Stops at the first missing path, with
// the files before it already flushed. An empty list still counts as a call, and fail_on() looks
// only at the first file's folder.
Status MemoryFileSystem::flush_files(std::span<const Path> files) {
  if (Status entered = enter("flush_files", files.empty() ? Path() : files.front()); !entered)
    return entered;
  for (const Path& path : files) {
    const std::optional<std::uint64_t> node = find(path);
    if (!node) return fail_errno(ENOENT);
    nodes_.at(*node)->durable_bytes = nodes_.at(*node)->bytes;
  }
  return {};
}

Status MemoryFileSystem::flush_folders(std::span<const Path> folders) {
  if (Status entered = enter("flush_folders", folders.empty() ? Path() : folders.front() / "");
      !entered)
    return entered;
  for (const Path& path : folders) {
    const std::optional<std::uint64_t> folder = find(path);
    if (!folder) return fail_errno(ENOENT);
    const std::uint64_t device = nodes_.at(*folder)->device;
    const std::vector<Change>& pending = devices_[device].pending;
    // One past the last pending change that touches this folder, or 0 when none does. With changes
    // pending in folders A, B and A, flushing B gives 2: A's first change becomes durable with it
    // and A's second waits. A rename touches both its folders, so flushing either settles it
    // whole.
    std::size_t last = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      for (const NameChange& name : pending[i].names) {
        if (name.folder == *folder) last = i + 1;
      }
    }
    make_durable(device, last);
  }
  return {};
}

Result<std::unique_ptr<JournalWriter>> MemoryFileSystem::start_journal(const Path& folder,
                                                                       std::string_view name) {
  const std::uint64_t device = device_for(folder);
  if (Status entered = enter("start_journal", folder / std::string(name), device); !entered) {
    return fail(std::move(entered.error()));
  }
  std::uint64_t at = kRoot;
  for (const Path& part : folder.relative_path()) {
    if (part.empty()) continue;
    Node& node = *nodes_.at(at);
    const auto found = node.children.find(part.native());
    if (found != node.children.end()) {
      at = found->second;
      continue;
    }
    const std::uint64_t made = new_node(node.device, /*folder=*/true);
    change(node.device, {{{at, part.native(), made}}});
    at = made;
  }
  const Path path = folder / std::string(name);
  if (find(path)) return fail_errno(EEXIST);
  const std::uint64_t id = new_node(device, /*folder=*/false);
  change(device, {{{at, std::string(name), id}}});
  // The journal's name is durable before the caller gets a writer, so lines synced later cannot be
  // left without a name by a cut. Earlier pending changes on the device are settled with it.
  make_durable(device, devices_[device].pending.size());
  // Keeps claim_abandoned_journals() from taking the file while its writer lives.
  locked_.insert(id);
  return std::unique_ptr<JournalWriter>(std::make_unique<Writer>(*this, id));
}

Result<std::vector<ClaimedJournal>> MemoryFileSystem::claim_abandoned_journals(
    const Path& folder, std::string_view suffix) {
  if (Status entered = enter("claim_abandoned_journals", folder / ""); !entered)
    return fail(std::move(entered.error()));
  std::vector<ClaimedJournal> claimed;
  const std::optional<std::uint64_t> found = find(folder);
  // No folder means no journals: an empty list, not an error.
  if (!found) return claimed;
  for (const auto& [name, id] : nodes_.at(*found)->children) {
    // Locks are held by node id, so a journal whose writer or earlier claim is still alive is
    // passed over.
    if (name.starts_with(".") || !name.ends_with(suffix) || locked_.contains(id)) continue;
    locked_.insert(id);
    std::weak_ptr<bool> alive = alive_;
    // Points at nothing and exists for its deleter, which runs even for a null pointer once the
    // last copy is gone, and then releases the journal. The weak reference covers a claim that
    // outlives the file system.
    std::shared_ptr<void> lock(static_cast<void*>(nullptr), [this, id, alive](void*) {
      if (!alive.expired()) locked_.erase(id);
    });
    claimed.push_back({folder / name, nodes_.at(id)->bytes, std::move(lock)});
  }
  return claimed;
}

}  // namespace sorvi::organise::testing
