#include "core/organise/plan_records.h"

#include "base/json_codec.h"
#include "base/text.h"

namespace sorvi::organise {

CollisionMode collision_mode_from(const std::optional<std::string>& collision) {
  if (collision == "skip") return CollisionMode::kSkip;
  if (collision == "overwrite") return CollisionMode::kOverwrite;
  return CollisionMode::kRename;
}

std::string write_operation_manifest(const std::vector<AppliedOp>& operations) {
  return to_json_text(operations);
}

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
