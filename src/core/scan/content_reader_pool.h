#pragma once
// Reads the content of many media files on a bounded pool of threads and hands the
// results back one by one in the files' order, so that a single writer can store them
// exactly as a one-at-a-time loop would.
//
// Memory stays bounded: at most `workers` files are being read (and decoded) at once,
// their bytes and pixels within the media budgets (memory_budget.h), and workers run at
// most `window` files ahead of the consumer, so finished results waiting for a slow
// earlier file never pile up.
//
// The workers run at a background priority (system/background_thread.h). A panic inside
// a worker is carried over and rethrown by next(), on the consumer's thread. The destructor lets the files being read finish, starts no new one, and joins
// the workers.
//
// One consumer thread at a time.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/app_error.h"
#include "core/scan/media_reading.h"
#include "core/video/video_tool.h"

namespace sorvi::scan {

// The number of index workers by default: one per core this process may run on. The
// writer that stores their results sleeps most of the time, and what the workers hold
// is bounded by the media budgets (memory_budget.h), not by their number.
unsigned default_index_workers();

class ContentReaderPool {
 public:
  struct Options {
    unsigned workers = default_index_workers();
    std::size_t window = 0;  // 0: four results per worker
    video::VideoTools video_tools;
  };

  // Starts reading at once. Each result is the file's base record with its content
  // (read_media_content), or the base record's failure.
  ContentReaderPool(std::vector<std::filesystem::path> files, std::filesystem::path thumbs_dir,
                    Options options);
  ContentReaderPool(const ContentReaderPool&) = delete;
  ContentReaderPool& operator=(const ContentReaderPool&) = delete;
  ~ContentReaderPool();

  // The next file's result, waiting for it. Precondition: called at most once per file.
  Result<MediaContent> next();

 private:
  struct Slot {
    std::optional<Result<MediaContent>> result;
    std::exception_ptr panic;
  };

  void work();
  Slot read(std::size_t index) const;
  void stop_and_join();

  const std::vector<std::filesystem::path> files_;
  const std::filesystem::path thumbs_dir_;
  const video::VideoTools video_tools_;
  const std::size_t window_;

  std::mutex mutex_;
  std::condition_variable may_start_;  // a worker may take the next file
  std::condition_variable finished_;   // a result arrived
  // Guarded by mutex_:
  std::vector<Slot> ring_;  // result of file i at i % window_
  std::vector<bool> ready_;
  std::size_t next_to_start_ = 0;
  std::size_t next_to_take_ = 0;
  bool stopping_ = false;

  std::vector<std::thread> workers_;
};

}  // namespace sorvi::scan
