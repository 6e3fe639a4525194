#pragma once
// The records that carry a re-organisation: the collision mode of an applied plan and
// the operation manifest, the list of file operations one run carried out, kept as
// compact JSON text so that undo can walk it backwards.
//
// Manifest text: one JSON array of {"fromPath","toPath","action"} objects in the order
// the operations were done, no white space, standard JSON escaping; "[]" when empty.
// Free functions; safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "records/plan_entry.h"

namespace sorvi::organise {

// What happens when a plan entry's target already exists.
enum class CollisionMode {
  kSkip,       // the entry is left out
  kOverwrite,  // the file there is moved aside into an archive folder first
  kRename,     // a free name is chosen beside the target
};

// "skip" and "overwrite", compared exactly; any other text, or none, is kRename.
CollisionMode collision_mode_from(const std::optional<std::string>& collision);

// The actions, compared exactly.
inline constexpr std::string_view kMoveAction = "move";
inline constexpr std::string_view kCopyAction = "copy";
inline constexpr std::string_view kArchiveAction = "archive";
// An XMP sidecar an export wrote beside a file it placed.
inline constexpr std::string_view kSidecarAction = "sidecar";
// A file that stood at a plan's target, moved into an archive folder to make room
// (the overwrite mode); undo moves it back like a "move".
inline constexpr std::string_view kAsideAction = "aside";

// Whether undo moves the file of an operation with this action back to its fromPath.
bool moves_file_back(std::string_view action);

// What one manifest did, told apart.
struct ManifestTally {
  std::string action;           // of the operation's own first file; empty when it has none
  std::size_t files = 0;        // the files it placed, moved or archived itself
  std::size_t moved_aside = 0;  // files that stood at its targets, moved aside
};

// Sidecars count in neither figure. Manifests written before asides had an action of
// their own recorded each one as a "move" into a folder directly inside
// `archive_root` of the file standing at a later operation's target: such a move
// counts as moved aside too.
ManifestTally tally_manifest(const std::vector<AppliedOp>& operations,
                             std::string_view archive_root);

std::string write_operation_manifest(const std::vector<AppliedOp>& operations);

// The text every manifest holding a copy to `to_path` contains: that operation's object
// from its "toPath" key to its end. Escaped quotes inside paths keep it from matching
// anywhere else, so a manifest holds it exactly when it copied a file there.
std::string manifest_copy_target_text(std::string_view to_path);

// Reads manifest text: one JSON array (white space around tokens allowed, nothing
// after it) of AppliedOp objects or three-string arrays. Fails with the reader's
// message, or "path contains a NUL character: ..." for a path no file can have.
Result<std::vector<AppliedOp>> parse_operation_manifest(std::string_view text);

// Fails with "path contains a NUL character: {path}" when the text holds a NUL byte.
Status refuse_nul(std::string_view path);

}  // namespace sorvi::organise
