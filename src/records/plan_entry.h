#pragma once
// SortPlanEntry and AppliedOp: one planned and one carried-out file operation,
// {fromPath, toPath, action} with action "move", "copy" or "archive". A list of
// AppliedOp, written as compact JSON, is the text of an operation manifest that undo
// reads back.

#include <string>

#include "base/json_codec.h"

namespace sorvi {

struct SortPlanEntry {
  std::string from_path;
  std::string to_path;
  std::string action;

  friend bool operator==(const SortPlanEntry&, const SortPlanEntry&) = default;
};

struct AppliedOp {
  std::string from_path;
  std::string to_path;
  std::string action;

  friend bool operator==(const AppliedOp&, const AppliedOp&) = default;
};

template <>
struct JsonRecord<SortPlanEntry> {
  static constexpr std::string_view kName = "SortPlanEntry";
  static constexpr auto kFields =
      std::make_tuple(field("fromPath", &SortPlanEntry::from_path),
                      field("toPath", &SortPlanEntry::to_path),
                      field("action", &SortPlanEntry::action));
};

template <>
struct JsonRecord<AppliedOp> {
  static constexpr std::string_view kName = "AppliedOp";
  static constexpr auto kFields = std::make_tuple(field("fromPath", &AppliedOp::from_path),
                                                  field("toPath", &AppliedOp::to_path),
                                                  field("action", &AppliedOp::action));
};

}  // namespace sorvi
