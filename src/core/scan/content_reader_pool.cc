/*
 * Workers claim file indexes in rising order under the mutex, read without it and leave each
 * result in a ring slot. The consumer empties the slots in the same order, and each one it empties
 * lets one more file start. One condition variable wakes the workers, the other the consumer.
 * Stopping sets a flag that workers look at only between files.
 */
#include "core/scan/content_reader_pool.h"

#include <algorithm>

#include "base/cores.h"
#include "core/system/background_thread.h"
#include "core/scan/base_media_item.h"
#include "core/scan/media_reading.h"

namespace sorvi::scan {

unsigned default_index_workers() { return usable_cores(); }

ContentReaderPool::ContentReaderPool(std::vector<std::filesystem::path> files,
                                     std::filesystem::path thumbs_dir, Options options)
    : files_(std::move(files)),
      thumbs_dir_(std::move(thumbs_dir)),
      video_tools_(std::move(options.video_tools)),
      window_(options.window > 0 ? options.window : 4 * std::max(options.workers, 1u)),
      ring_(window_),
      ready_(window_, false) {
  const std::size_t workers = std::min<std::size_t>(std::max(options.workers, 1u), files_.size());
  try {
    for (std::size_t i = 0; i < workers; ++i) {
      workers_.emplace_back([this] {
        // Reading a folder of photos is background work: the page is answered first.
        system::lower_this_threads_priority();
        work();
      });
    }
  } catch (...) {
    // The destructor does not run for a constructor that throws, and destroying a thread that is
    // still joinable would end the process, so the threads already started are joined here.
    stop_and_join();
    throw;
  }
}

ContentReaderPool::~ContentReaderPool() { stop_and_join(); }

void ContentReaderPool::stop_and_join() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  may_start_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

ContentReaderPool::Slot ContentReaderPool::read(std::size_t index) const {
  Slot slot;
  try {
    Result<MediaItem> base = base_media_item_for_path(files_[index]);
    slot.result =
        base ? Result<MediaContent>(read_media_content(std::move(*base), thumbs_dir_, video_tools_))
             : Result<MediaContent>(std::unexpected(std::move(base.error())));
  } catch (...) {
    slot.panic = std::current_exception();
  }
  return slot;
}

void ContentReaderPool::work() {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      // With a window of 4 and nothing taken yet, files 0 to 3 may start; file 4 would land in
      // slot 0 and waits until file 0 is taken.
      may_start_.wait(lock, [&] {
        return stopping_ || next_to_start_ >= files_.size() ||
               next_to_start_ < next_to_take_ + window_;
      });
      if (stopping_ || next_to_start_ >= files_.size()) return;
      index = next_to_start_++;
    }
    Slot slot = read(index);
    {
      std::lock_guard lock(mutex_);
      ring_[index % window_] = std::move(slot);
      ready_[index % window_] = true;
    }
    finished_.notify_all();
  }
}

Result<MediaContent> ContentReaderPool::next() {
  Slot slot;
  {
    std::unique_lock lock(mutex_);
    const std::size_t at = next_to_take_ % window_;
    finished_.wait(lock, [&] { return ready_[at]; });
    slot = std::move(ring_[at]);
    ring_[at] = Slot{};
    ready_[at] = false;
    ++next_to_take_;
  }
  may_start_.notify_all();
  // Thrown only after the slot is freed and the count advanced, so the call after a panic goes on
  // with the next file.
  if (slot.panic) std::rethrow_exception(slot.panic);
  return std::move(*slot.result);
}

}  // namespace sorvi::scan
