#pragma once
// KeptRunWriter: writes kept duplicate runs to their files (kept_run_file.h) on a
// thread of its own (system/kept_file_writer.h), so that the answer of an analysis never
// waits for the disk and no lock is held while a run is written. Only the newest run of
// a file matters: a write still waiting is replaced by a newer one of the same file. The
// runs are shared, not copied: a run being written costs no memory beside the one kept.
//
// After each write, the folder keeps the `files_kept` run files written last; older
// ones (a threshold no longer asked for) are removed, and so are temporary files a
// killed writer left.
//
// Safe for concurrent use.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/analysis/duplicate_analysis.h"
#include "core/analysis/kept_run_file.h"
#include "core/system/kept_file_writer.h"

namespace sorvi::analysis {

// How a kept run's file is named, so that the folder's older runs can be told apart
// from anything else in it.
inline constexpr std::string_view kKeptRunExtension = ".run";

class KeptRunWriter {
 public:
  // Its destruction writes what still waits: a run handed over just before the program
  // ends is still there at the next start.
  explicit KeptRunWriter(std::size_t files_kept);

  // Writes `run` to `file` soon, making its folder when missing. A failure is reported
  // on standard error and changes nothing else: the next start takes an older file or
  // none, and groups whatever that does not give it.
  void write(std::filesystem::path file, KeptRunLabel label,
             std::shared_ptr<const DuplicateRun> run);

  // Returns once every write asked for before the call is done.
  void wait();

 private:
  void keep_newest(const std::filesystem::path& folder) const;

  const std::size_t files_kept_;
  system::KeptFileWriter writer_;  // last, so that it stops first
};

}  // namespace sorvi::analysis
