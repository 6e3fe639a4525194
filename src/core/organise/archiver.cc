// Archiving files (file_operations.h).

#include "base/text.h"
#include "core/organise/journaled_step.h"

namespace sorvi::organise {

namespace {

// Moves one regular file into the folder; what stands in the folder is never replaced.
Status archive_one(FileSystem& fs, const std::string& path, const Path& folder,
                   const RunSettings& run, RunOutcome& outcome, std::size_t& steps) {
  const Path source(path);
  Result<std::optional<Entry>> original = fs.look(source);
  // A path that cannot be looked at is a failure, not a file to pass over quietly.
  if (!original) return fail(std::move(original.error()));
  // Missing paths, folders and links are passed over: only files are archived.
  if (!*original || !(*original)->is_file()) return {};
  const Path name = source.filename();
  if (name.empty() || !is_valid_utf8(name.native())) return fail("file name");
  return move_to_free_name(fs, outcome, run, steps, path, source, folder / name, kArchiveAction);
}

}  // namespace

RunOutcome archive_files(FileSystem& fs, const std::vector<std::string>& paths,
                         const Path& folder, const RunSettings& run) {
  RunOutcome outcome;
  if (Status made = fs.make_folders(folder); !made) {
    outcome.failure = std::move(made.error());
    return outcome;
  }
  std::size_t steps = 0;
  for (const std::string& path : paths) {
    if (Status archived = archive_one(fs, path, folder, run, outcome, steps); !archived) {
      outcome.failure = std::move(archived.error());
      break;
    }
  }
  return outcome;
}

}  // namespace sorvi::organise
