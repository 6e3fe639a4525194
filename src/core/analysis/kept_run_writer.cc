#include "core/analysis/kept_run_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/panic.h"

namespace sorvi::analysis {
namespace {

// How old a temporary file must be to count as left behind.
constexpr std::chrono::minutes kStrayAfter{10};

}  // namespace

KeptRunWriter::KeptRunWriter(std::size_t files_kept) : files_kept_(files_kept) {}

KeptRunWriter::~KeptRunWriter() {
  wait();
  // The jthread asks its loop to stop and joins it.
}

void KeptRunWriter::write(std::filesystem::path file, KeptRunLabel label,
                          std::shared_ptr<const DuplicateRun> run) {
  std::lock_guard lock(mutex_);
  std::erase_if(waiting_, [&](const Job& job) { return job.file == file; });
  waiting_.push_back(Job{std::move(file), std::move(label), std::move(run)});
  if (!thread_.joinable()) {
    thread_ = std::jthread([this](std::stop_token stop) { work(std::move(stop)); });
  }
  changed_.notify_all();
}

void KeptRunWriter::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && !writing_; });
}

void KeptRunWriter::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!changed_.wait(lock, stop, [&] { return !waiting_.empty(); })) return;
    Job job = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    writing_ = true;
    lock.unlock();
    // The disk is reached with no lock held: a caller handing over a newer run waits
    // for nothing.
    // A panic while writing ends this write only: the thread stays to write the next
    // run, and wait() still returns.
    run_catching_panic([&] {
      std::error_code made;
      std::filesystem::create_directories(job.file.parent_path(), made);
      if (Status written = write_kept_run(job.file, job.label, *job.run); !written) {
        std::fprintf(stderr, "sorvi: duplicate run not kept for the next start: %s\n",
                     written.error().full_text().c_str());
      } else {
        keep_newest(job.file.parent_path());
      }
    });
    job.run.reset();  // let go before the next wait, not at the next write
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

void KeptRunWriter::keep_newest(const std::filesystem::path& folder) const {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> runs;
  std::error_code error;
  const auto stray_before = std::filesystem::file_time_type::clock::now() - kStrayAfter;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code unread;
    const auto written = entry.last_write_time(unread);
    if (unread) continue;
    if (entry.path().extension() == kKeptRunExtension) {
      runs.emplace_back(written, entry.path());
    } else if (entry.path().extension() == ".tmp" && written < stray_before) {
      // Left by a writer that stopped half-way (the program was killed); a younger one
      // may be another process's write under way.
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
  if (runs.size() <= files_kept_) return;
  std::ranges::sort(runs, std::greater<>());
  for (std::size_t k = files_kept_; k < runs.size(); ++k) {
    // One that cannot be removed only takes room; it is tried again after the next write.
    std::error_code ignored;
    std::filesystem::remove(runs[k].second, ignored);
  }
}

}  // namespace sorvi::analysis
