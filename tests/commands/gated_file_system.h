#pragma once
// GatedFileSystem: the real file system with a gate that stops the first call matching
// a test until the test opens it, so that a test can look at everything else while a
// file operation is midway. Safe for concurrent use.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/organise/file_system.h"
#include "core/organise/operation_journal.h"

namespace sorvi::testing {

class GatedFileSystem final : public organise::FileSystem {
 public:
  using Path = organise::Path;
  // Which call to stop: its method name ("look", "rename_new" ...) and first path, and
  // whether the real call is made before stopping (true) or after the gate opens.
  using Match = std::function<bool(std::string_view method, const Path& path)>;

  // Stops the first call that `match` picks, once; `after_call`: the call is made first.
  void stop_at(Match match, bool after_call = false) {
    std::lock_guard lock(mutex_);
    match_ = std::move(match);
    after_call_ = after_call;
    stopped_ = false;
    open_ = false;
  }

  // Waits until a call stopped at the gate; false when none did within a minute.
  bool wait_until_stopped() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return stopped_; });
  }

  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
      match_ = nullptr;
    }
    changed_.notify_all();
  }

  Result<std::optional<organise::Entry>> look(const Path& path) override {
    return gated("look", path, [&] { return real_->look(path); });
  }
  Status make_folders(const Path& folder) override {
    return gated("make_folders", folder, [&] { return real_->make_folders(folder); });
  }
  Result<organise::Placement> rename_new(const Path& from, const Path& to) override {
    return gated("rename_new", from, [&] { return real_->rename_new(from, to); });
  }
  Result<organise::Placement> copy_new(const Path& from, const Path& to) override {
    return gated("copy_new", from, [&] { return real_->copy_new(from, to); });
  }
  Result<organise::Placement> write_new(const Path& path, std::string_view bytes) override {
    return gated("write_new", path, [&] { return real_->write_new(path, bytes); });
  }
  Status remove_file(const Path& path) override {
    return gated("remove_file", path, [&] { return real_->remove_file(path); });
  }
  Result<bool> same_contents(const Path& a, const Path& b) override {
    return gated("same_contents", a, [&] { return real_->same_contents(a, b); });
  }
  Result<std::string> read_small_file(const Path& path, std::size_t max_bytes) override {
    return gated("read_small_file", path, [&] { return real_->read_small_file(path, max_bytes); });
  }
  Status flush_files(std::span<const Path> files) override { return real_->flush_files(files); }
  Status flush_folders(std::span<const Path> folders) override {
    return real_->flush_folders(folders);
  }
  std::size_t concurrent_calls() const override { return real_->concurrent_calls(); }
  Result<std::unique_ptr<organise::JournalWriter>> start_journal(const Path& folder,
                                                                 std::string_view name) override {
    return real_->start_journal(folder, name);
  }
  Result<std::vector<organise::ClaimedJournal>> claim_abandoned_journals(
      const Path& folder, std::string_view suffix) override {
    if (suffix == organise::kJournalSuffix) ++run_journal_claims_;
    return real_->claim_abandoned_journals(folder, suffix);
  }

  // How many times the journals of dead runs (not of undos) were looked for: once per
  // recovery.
  int run_journal_claims() const { return run_journal_claims_; }

 private:
  template <class Call>
  auto gated(std::string_view method, const Path& path, Call&& call) -> decltype(call()) {
    std::unique_lock lock(mutex_);
    const bool stop = match_ && !stopped_ && match_(method, path);
    if (!stop) {
      lock.unlock();
      return call();
    }
    stopped_ = true;
    std::optional<decltype(call())> result;
    if (after_call_) {
      lock.unlock();
      result.emplace(call());
      lock.lock();
    }
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    lock.unlock();
    if (!result) result.emplace(call());
    return std::move(*result);
  }

  const std::unique_ptr<organise::FileSystem> real_ = organise::make_real_file_system();
  std::mutex mutex_;
  std::condition_variable changed_;
  Match match_;              // guarded by mutex_
  bool after_call_ = false;  // guarded by mutex_
  bool stopped_ = false;     // guarded by mutex_
  bool open_ = false;        // guarded by mutex_
  std::atomic<int> run_journal_claims_ = 0;
};

}  // namespace sorvi::testing
