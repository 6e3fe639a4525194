#pragma once
// KeptFileWriter: writes kept files (kept_file.h) on a thread of its own, so that the
// answer whose work a file keeps never waits for the disk and no lock is held while the
// file is written. Only the newest write of a file matters: a write still waiting is
// replaced by a newer one of the same file. Writes run one at a time, in the order
// they were handed over.
//
// Safe for concurrent use. Handing a write over takes only the writer's own lock, never
// the disk: it may be done under the caller's lock, which keeps the writes of one file
// in the order of the caller's changes.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace sorvi::system {

class KeptFileWriter {
 public:
  KeptFileWriter() = default;
  // Writes what still waits, then ends the thread: a file handed over just before the
  // program ends is still there at the next start.
  ~KeptFileWriter();

  KeptFileWriter(const KeptFileWriter&) = delete;
  KeptFileWriter& operator=(const KeptFileWriter&) = delete;

  // Calls `write` soon on the thread, with no lock held, unless a newer write of `file`
  // is handed over first. `write` reports its own failure; a panic inside it ends that
  // write only. It is let go once it has run, with what it holds.
  void write(std::filesystem::path file, std::function<void()> write);

  // Returns once every write handed over before the call is done.
  void wait();

 private:
  struct Job {
    std::filesystem::path file;
    std::function<void()> write;
  };

  void work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Guarded by mutex_:
  std::vector<Job> waiting_;
  bool writing_ = false;
  std::jthread thread_;  // started by the first write; last, so that it stops first
};

}  // namespace sorvi::system
