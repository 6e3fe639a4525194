#pragma once
// FaultyFileSystem: the real file system with one call made to fail or to end the
// process, for proving that an interrupted operation loses no file. Calls are counted
// from 1 across every method, the journal's appends included.
//
// One thread at a time.

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "core/organise/file_system.h"

namespace sorvi::organise::testing {

class FaultyFileSystem final : public FileSystem {
 public:
  enum class Fault {
    kFail,         // the call returns an error and does nothing
    kKillBefore,   // the process is killed instead of making the call
    kKillAfter,    // the process is killed right after the call did its work
  };

  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // Makes call number `call` (from 1) fail or kill; 0 never does.
  void inject(std::size_t call, Fault fault) {
    fault_call_ = call;
    fault_ = fault;
  }
  // Renames between different folders answer kOtherDevice, as across file systems.
  void pretend_cross_device(bool on) { cross_device_ = on; }

  std::size_t calls() const { return calls_; }

  Result<std::optional<Entry>> look(const Path& path) override {
    return call([&] { return real_.look(path); });
  }
  Status make_folders(const Path& folder) override {
    return call([&] { return real_.make_folders(folder); });
  }
  Result<Placement> rename_new(const Path& from, const Path& to) override {
    return call([&]() -> Result<Placement> {
      if (cross_device_ && from.parent_path() != to.parent_path()) return Placement::kOtherDevice;
      return real_.rename_new(from, to);
    });
  }
  Result<Placement> copy_new(const Path& from, const Path& to) override {
    return call([&] { return real_.copy_new(from, to); });
  }
  Result<Placement> write_new(const Path& path, std::string_view bytes) override {
    return call([&] { return real_.write_new(path, bytes); });
  }
  Status remove_file(const Path& path) override {
    return call([&] { return real_.remove_file(path); });
  }
  Result<bool> same_contents(const Path& a, const Path& b) override {
    return call([&] { return real_.same_contents(a, b); });
  }
  Result<std::string> read_small_file(const Path& path, std::size_t max_bytes) override {
    return call([&] { return real_.read_small_file(path, max_bytes); });
  }
  Status flush_files(std::span<const Path> files) override {
    return call([&] { return real_.flush_files(files); });
  }
  Status flush_folders(std::span<const Path> folders) override {
    return call([&] { return real_.flush_folders(folders); });
  }
  Result<std::unique_ptr<JournalWriter>> start_journal(const Path& folder,
                                                       std::string_view name) override {
    Result<std::unique_ptr<JournalWriter>> writer =
        call([&] { return real_.start_journal(folder, name); });
    if (!writer) return writer;
    return std::unique_ptr<JournalWriter>(std::make_unique<Writer>(*this, std::move(*writer)));
  }
  Result<std::vector<ClaimedJournal>> claim_abandoned_journals(const Path& folder,
                                                               std::string_view suffix) override {
    return call([&] { return real_.claim_abandoned_journals(folder, suffix); });
  }

 private:
  class Writer final : public JournalWriter {
   public:
    Writer(FaultyFileSystem& owner, std::unique_ptr<JournalWriter> real)
        : owner_(owner), real_(std::move(real)) {}
    Status append_line(std::string_view line) override {
      return owner_.call([&] { return real_->append_line(line); });
    }
    Status sync() override {
      return owner_.call([&] { return real_->sync(); });
    }

   private:
    FaultyFileSystem& owner_;
    std::unique_ptr<JournalWriter> real_;
  };

  template <class Call>
  auto call(Call&& real_call) -> decltype(real_call()) {
    const bool hit = ++calls_ == fault_call_;
    if (hit && fault_ == Fault::kFail) return fail("injected fault at call {}", calls_);
    if (hit && fault_ == Fault::kKillBefore) ::kill(::getpid(), SIGKILL);
    auto result = real_call();
    if (hit && fault_ == Fault::kKillAfter) ::kill(::getpid(), SIGKILL);
    return result;
  }

  FileSystem& real_;
  std::size_t calls_ = 0;
  std::size_t fault_call_ = 0;
  Fault fault_ = Fault::kFail;
  bool cross_device_ = false;
};

}  // namespace sorvi::organise::testing
