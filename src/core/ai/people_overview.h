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
// since (face_grouping_memory.h), the first time after a start since the groups the
// memory's file kept: a read of its own asks which catalogue this is, then the file is
// read with no connection held. A catalogue error ends it.
//
// Grouping a library's faces afresh takes seconds, and no connection is held meanwhile:
// the faces are read, the read ends, they are grouped, and a second read builds every
// tile. The tiles then show the catalogue as the second read finds it: the named rows,
// and the groups made on the first read less the faces that have left them since (named,
// deleted, hidden, or found again with another embedding). A face that came in between
// waits for the next overview, which groups it. When nothing must be grouped afresh, one
// read does it all; while groups are kept, that read leaves the faces' vectors unread,
// and reads them after the faces only when the kept groups cannot answer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"
#include "records/people_records.h"

namespace sorvi::ai {

class FaceGroupingMemory;

// Runs `body` on a connection to the catalogue inside one read transaction, and lets the
// connection go once it returns; `body`'s failure, or the read's, is its answer.
using CatalogRead = std::function<Status(const std::function<Status(db::CatalogDb&)>& body)>;

// `unnamed_limit`: none groups every unassigned face. `scratch_folder`: where a library's
// faces' vectors are set aside while they are grouped (face_embeddings.h), best on a
// disk; none: the system's temporary folder.
Result<std::vector<TrombinoscopeRow>> build_trombinoscope(
    const CatalogRead& read, std::optional<std::int64_t> unnamed_limit = std::nullopt,
    FaceGroupingMemory* memory = nullptr, const std::filesystem::path& scratch_folder = {});

// The overview at once from the groups `memory` keeps (taken from its file first, as
// above), with no grouping: faces grouped since the groups were made are left out, and
// `complete` tells whether any was. None when no groups are kept. One read, which only
// reads the catalogue: what the people screen shows while the faces are grouped afresh.
Result<std::optional<KeptTrombinoscope>> build_trombinoscope_from_kept(
    const CatalogRead& read, std::optional<std::int64_t> unnamed_limit,
    FaceGroupingMemory& memory);

// The same with every read on `db`.
Result<std::vector<TrombinoscopeRow>> build_trombinoscope(
    db::CatalogDb& db, std::optional<std::int64_t> unnamed_limit = std::nullopt,
    FaceGroupingMemory* memory = nullptr);

}  // namespace sorvi::ai
