#pragma once
// A duplicate run (duplicate_analysis.h) kept in a file of its own between starts, so
// that the first analysis after a start checks each component against the rows as they
// are instead of grouping them all again. The file is only a cache: one that is missing,
// unreadable, cut short, damaged, of another format, or that names another program,
// catalogue or threshold is not taken, and the analysis runs whole, as with none.
//
// Format (numbers in the writing machine's byte order: a file is taken only by the
// program that wrote it):
//   "SORVIRUN", format version (u32), then the label: program (text), catalogue
//   identity (text), threshold (u32); the run: generation (present u8, i64), rows
//   grouped (u64), components (u64) each with its rows (u64 count, every MediaRow
//   field), their stretches (i32 each), its looks (u64 count; id i64, present u8, u64),
//   the ids of its thumbnails that could not be read (u64 count; i64 each) and its
//   groups (u64 count; id, member ids, keeper, reason, confidence, order row);
//   the run's groups in answer order as (component u64, group u64); then the FNV-1a
//   64-bit digest of every byte before it (u64) and "RUNEND!!". A text is a u64 length
//   and its bytes; an optional value a present u8 and the value when present.
//
// Free functions; safe from any thread on distinct files. Two writers of one file leave
// one whole file, the last renamed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/app_error.h"
#include "core/analysis/duplicate_analysis.h"

namespace sorvi::analysis {

// Raised with every change of what the file holds or how; a file of another version is
// not taken.
inline constexpr std::uint32_t kKeptRunFormat = 2;

// What a kept run must name to be taken.
struct KeptRunLabel {
  // The program that grouped it: a run is taken only by the program whose rules grouped
  // it, since a build may group otherwise or tell looks apart differently.
  std::string program;
  std::string catalogue;  // db::catalogue_identity of the catalogue it grouped
  std::uint32_t threshold = 0;

  bool operator==(const KeptRunLabel&) const = default;
};

// Writes `run` to `file` whole or not at all: into a temporary file beside it
// (".<name>.<uuid>.tmp"), renamed over `file` once complete. Streams the run, holding
// no copy of it. Fails with "write kept run {file}" over the system's error, the
// temporary file removed. The file is not synced to the disk: a file cut short or
// garbled by a crash fails its digest and is not taken.
Status write_kept_run(const std::filesystem::path& file, const KeptRunLabel& label,
                      const DuplicateRun& run);

// The run kept in `file` when the file is whole, of kKeptRunFormat and names `label`;
// none otherwise (also when missing or unreadable). Never fails. The run's
// components_grouped is 0 and components_taken its components' count.
std::optional<DuplicateRun> read_kept_run(const std::filesystem::path& file,
                                          const KeptRunLabel& label);

}  // namespace sorvi::analysis
