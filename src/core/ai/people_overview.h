#pragma once
// The people overview (the people screen's tiles): one "named" row per person shown in
// at least one media item, and one "unnamed_cluster" row per group of similar faces
// that nobody has named yet, each with a representative face and the media item it
// comes from.
//
//   named            the person's face in their cover item (the largest there), else
//                    their largest face anywhere; faceCount = the media items showing
//                    the person (faces and manual links); a person without a face, or
//                    whose face's item is gone, gets no row
//   unnamed_cluster  groups of every unassigned sure face (or of those with the lowest
//                    ids, up to a limit), by face_grouping.h at its own threshold;
//                    faceCount = the group's faces; representative = its largest face
//                    (areas within 1e-6 are equal: then one with a preview, then the
//                    lower id); a group whose item is gone gets no row
//
// Rows are sorted by faceCount descending, then representative face id ascending. The
// builder only reads the catalogue; with a FaceGroupingMemory it groups only what changed
// since (face_grouping_memory.h). A catalogue error ends it.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/people_records.h"

namespace sorvi::ai {

class FaceGroupingMemory;

// `unnamed_limit`: none groups every unassigned face.
Result<std::vector<TrombinoscopeRow>> build_trombinoscope(
    db::CatalogDb& db, std::optional<std::int64_t> unnamed_limit = std::nullopt,
    FaceGroupingMemory* memory = nullptr);

}  // namespace sorvi::ai
