#pragma once
// The file-operation commands' side of rows set aside (core/db/archived_media.h).
//
// An archive, or a plan that may take files out of the library, sets the rows of those
// files aside before it moves a single file, so that nothing watching the library (the
// file watcher seeing a file vanish) can remove them and their faces' previews while
// the files are on their way. The manifest then claims the rows of the files that
// went; the rest go back when the run ends. Rows a killed run left set aside go back at
// the next operation or listing, once its journal has become a manifest.
//
// Every catalogue step here holds the outer lock for kRowsPerHold rows at most.

#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/encoding.h"
#include "commands/app_state.h"

namespace sorvi::commands {

// One run of this process, from before its rows are set aside until the leftovers went
// back: its token is the archive id of those rows. It lives while its holder holds the
// operation turn (operation_access.h), so that no one else puts them back
// meanwhile. One thread at a time.
class ArchiveRun {
 public:
  explicit ArchiveRun(const AppState& state) : state_(state), token_(new_uuid_v4()) {}

  const std::string& token() const { return token_; }

  // Sets aside the rows of the given paths (those without a row are passed over).
  // On failure, what was set aside goes back.
  Status set_aside(const std::vector<std::string>& paths);

  // Puts back the rows of the run that no manifest claimed, but those of the paths in
  // `except`.
  Status put_back(const std::vector<std::string>& except = {});

 private:
  const AppState& state_;  // non-owning
  const std::string token_;
};

// Puts back the rows that runs set aside and no manifest claimed. The caller holds the
// operation turn, so that no run of this process or another is going.
Status put_back_abandoned_rows(const AppState& state);

}  // namespace sorvi::commands
