#pragma once
// The outline of duplicate groups: each group with its members as DuplicateMember (id,
// bytes, favourite) instead of whole items. A page that shows figures made of the
// groups and a list of them reads a few bytes a member; the whole items of a group are
// read by id when it is opened.
//
// Pure functions; any thread.

#include <vector>

#include "records/organise_records.h"

namespace sorvi::analysis {

// The groups in the same order, each with its id, best item, reason and confidence, and
// its members in the same order.
std::vector<DuplicateOutline> outline_of(const std::vector<DuplicateGroup>& groups);

}  // namespace sorvi::analysis
