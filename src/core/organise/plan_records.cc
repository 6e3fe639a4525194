/*
 * Converts a run's operations to manifest text and back, and interprets their actions. Parsing
 * refuses paths with NUL bytes, while the tally separates files the run handled itself from those
 * it only moved out of the way.
 */
#include "core/organise/plan_records.h"

#include <filesystem>
#include <unordered_set>

#include "base/json_codec.h"
#include "base/text.h"

namespace sorvi::organise {

// An absent value equals neither text, so it falls through to kRename, as "Skip" does.
CollisionMode collision_mode_from(const std::optional<std::string>& collision) {
  if (collision == "skip") return CollisionMode::kSkip;
  if (collision == "overwrite") return CollisionMode::kOverwrite;
  return CollisionMode::kRename;
}

bool moves_file_back(std::string_view action) {
  return action == kMoveAction || action == kArchiveAction || action == kAsideAction;
}

ManifestTally tally_manifest(const std::vector<AppliedOp>& operations,
                             std::string_view archive_root) {
  // The targets of the operations after each one, walking backwards.
  std::unordered_set<std::string_view> later_targets;
  std::vector<bool> aside(operations.size(), false);
  // Going backwards means later targets are known first. Given a move of /lib/a.jpg to
  // /arch/run1/a.jpg, then one of /in/b.jpg to /lib/a.jpg, with /arch as root, the second records
  // its target and the first is recognised as an aside: one file, one moved aside.
  for (std::size_t i = operations.size(); i-- > 0;) {
    const AppliedOp& op = operations[i];
    if (op.action == kSidecarAction) continue;
    if (op.action == kAsideAction) {
      aside[i] = true;
      continue;
    }
    if (op.action == kMoveAction && later_targets.contains(op.from_path) &&
        std::filesystem::path(op.to_path).parent_path().parent_path() == archive_root) {
      aside[i] = true;
      continue;
    }
    later_targets.insert(op.to_path);
  }
  ManifestTally tally;
  for (std::size_t i = 0; i < operations.size(); ++i) {
    if (operations[i].action == kSidecarAction) continue;
    if (aside[i]) {
      ++tally.moved_aside;
      continue;
    }
    if (tally.files++ == 0) tally.action = operations[i].action;
  }
  return tally;
}

std::string write_operation_manifest(const std::vector<AppliedOp>& operations) {
  return to_json_text(operations);
}

// Must match the writer byte for byte: "toPath" directly before "action", and "action" last in the
// object.
std::string manifest_copy_target_text(std::string_view to_path) {
  return "\"toPath\":" + to_json_text(std::string(to_path)) + ",\"action\":" +
         to_json_text(std::string(kCopyAction)) + "}";
}

Result<std::vector<AppliedOp>> parse_operation_manifest(std::string_view text) {
  Result<std::vector<AppliedOp>> operations = read_json_text<std::vector<AppliedOp>>(text);
  if (!operations) return operations;
  for (const AppliedOp& op : *operations) {
    if (Status clean = refuse_nul(op.from_path); !clean) return fail(std::move(clean.error()));
    if (Status clean = refuse_nul(op.to_path); !clean) return fail(std::move(clean.error()));
  }
  return operations;
}

Status refuse_nul(std::string_view path) {
  if (path.find('\0') == std::string_view::npos) return {};
  return fail("path contains a NUL character: {}", debug_quote(path));
}

}  // namespace sorvi::organise
