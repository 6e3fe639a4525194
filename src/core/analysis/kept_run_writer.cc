#include "core/analysis/kept_run_writer.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "core/system/kept_file.h"

namespace sorvi::analysis {

KeptRunWriter::KeptRunWriter(std::size_t files_kept) : files_kept_(files_kept) {}

void KeptRunWriter::write(std::filesystem::path file, KeptRunLabel label,
                          std::shared_ptr<const DuplicateRun> run) {
  std::filesystem::path folder = file.parent_path();
  writer_.write(file, [this, file, folder = std::move(folder), label = std::move(label),
                       run = std::move(run)] {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (Status written = write_kept_run(file, label, *run); !written) {
      std::fprintf(stderr, "sorvi: duplicate run not kept for the next start: %s\n",
                   written.error().full_text().c_str());
    } else {
      keep_newest(folder);
    }
  });
}

void KeptRunWriter::wait() { writer_.wait(); }

void KeptRunWriter::keep_newest(const std::filesystem::path& folder) const {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> runs;
  std::error_code error;
  const auto stray_before =
      std::filesystem::file_time_type::clock::now() - system::kStrayTemporaryAge;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code unread;
    const auto written = entry.last_write_time(unread);
    if (unread) continue;
    if (entry.path().extension() == kKeptRunExtension) {
      runs.emplace_back(written, entry.path());
    } else if (entry.path().extension() == ".tmp" && written < stray_before) {
      // Left by a writer that stopped half-way, beside a run no longer written (each
      // write removes its own file's); a younger one may be another process's write
      // under way.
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
