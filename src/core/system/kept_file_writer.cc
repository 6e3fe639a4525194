#include "core/system/kept_file_writer.h"

#include <utility>

#include "base/panic.h"

namespace sorvi::system {

KeptFileWriter::~KeptFileWriter() {
  wait();
  // The jthread asks its loop to stop and joins it.
}

void KeptFileWriter::write(std::filesystem::path file, std::function<void()> write) {
  std::lock_guard lock(mutex_);
  std::erase_if(waiting_, [&](const Job& job) { return job.file == file; });
  waiting_.push_back(Job{std::move(file), std::move(write)});
  if (!thread_.joinable()) {
    thread_ = std::jthread([this](std::stop_token stop) { work(std::move(stop)); });
  }
  changed_.notify_all();
}

void KeptFileWriter::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && !writing_; });
}

void KeptFileWriter::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!changed_.wait(lock, stop, [&] { return !waiting_.empty(); })) return;
    Job job = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    writing_ = true;
    lock.unlock();
    // The disk is reached with no lock held: a caller handing over a newer write waits
    // for nothing. A panic while writing ends this write only: the thread stays to write
    // the next one, and wait() still returns.
    run_catching_panic(job.write);
    job.write = nullptr;  // let go before the next wait, not at the next write
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace sorvi::system
