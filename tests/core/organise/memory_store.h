#pragma once
// MemoryStore: the catalogue side of the file operations, in memory, beside a
// MemoryFileSystem. Every path is catalogued, and a manifest is on disk for good once
// kept, as with SQLite's full synchronous mode; a process the file system saw die
// stores nothing.
//
// One thread at a time.

#include <algorithm>
#include <string>
#include <vector>

#include "core/organise/operation_store.h"
#include "memory_file_system.h"

namespace sorvi::organise::testing {

class MemoryStore final : public OperationStore {
 public:
  explicit MemoryStore(const MemoryFileSystem& fs) : fs_(fs) {}

  Result<std::vector<std::string>> uncatalogued(const std::vector<std::string>&) override {
    if (Status alive = check(); !alive) return fail(std::move(alive.error()));
    return std::vector<std::string>{};
  }
  Result<bool> has_manifest(std::string_view id) override {
    if (Status alive = check(); !alive) return fail(std::move(alive.error()));
    return std::ranges::any_of(manifests_, [&](const Manifest& m) { return m.id == id; });
  }
  Result<bool> is_undone(std::string_view id) override {
    if (Status alive = check(); !alive) return fail(std::move(alive.error()));
    return std::ranges::any_of(manifests_,
                               [&](const Manifest& m) { return m.id == id && m.undone; });
  }
  Status keep(std::string_view id, const std::vector<AppliedOp>&, std::string_view text) override {
    if (Status alive = check(); !alive) return alive;
    manifests_.push_back({std::string(id), std::string(text), false});
    return {};
  }
  // Rows are no part of the memory store: none waits aside.
  Result<std::vector<std::string>> paths_set_aside(std::string_view) override {
    if (Status alive = check(); !alive) return fail(std::move(alive.error()));
    return std::vector<std::string>{};
  }
  TakenBack take_back(std::string_view, const std::vector<AppliedOp>&) override { return {}; }
  Result<std::vector<std::pair<std::string, std::string>>> partly_undone() override {
    if (Status alive = check(); !alive) return fail(std::move(alive.error()));
    return std::vector<std::pair<std::string, std::string>>{};
  }
  Result<std::optional<std::pair<std::string, std::string>>> newest_undoable() override {
    if (Status alive = check(); !alive) return fail(std::move(alive.error()));
    for (auto it = manifests_.rbegin(); it != manifests_.rend(); ++it) {
      if (!it->undone) return std::optional(std::pair(it->id, it->text));
    }
    return std::optional<std::pair<std::string, std::string>>();
  }
  // The manifests kept, oldest first.
  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const Manifest& manifest : manifests_) texts.push_back(manifest.text);
    return texts;
  }

  Status mark_undone(std::string_view id, const std::vector<std::string>&) override {
    if (Status alive = check(); !alive) return alive;
    for (Manifest& manifest : manifests_) {
      if (manifest.id == id) manifest.undone = true;
    }
    return {};
  }

 private:
  struct Manifest {
    std::string id, text;
    bool undone;
  };
  Status check() const {
    if (fs_.dead()) return fail("the process is gone");
    return {};
  }
  const MemoryFileSystem& fs_;
  std::vector<Manifest> manifests_;
};

}  // namespace sorvi::organise::testing
