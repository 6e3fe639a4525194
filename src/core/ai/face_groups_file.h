#pragma once
// The people overview's groups of unnamed faces (face_grouping_memory.h) kept in a file
// of its own between starts (system/kept_file.h), so that the first overview after a
// start need not group a library's faces again. The file is only a cache: one that is
// missing, unreadable, cut short, damaged, of another format, or that names another
// program or catalogue is not taken, and the faces are grouped as with none.
//
// Format, after the kept file's head ("SORVIFAC", kFaceGroupsFormat, program, catalogue):
//   the faces (u64 count; id i64, fingerprint u64 each, in ascending id order), their
//   groups (u64 count, the same; u32 each, numbered in the order of their first face);
//   then the digest and "FACEEND!".
// The fingerprints are the stamps of the faces' embeddings in the catalogue the file
// names (db/face_embedding_stamps.h).
//
// Free functions; safe from any thread on distinct files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/app_error.h"
#include "core/ai/face_grouping_memory.h"
#include "core/system/kept_file.h"

namespace sorvi::ai {

// Raised with every change of what the file holds or how; a file of another version is
// not taken.
inline constexpr std::uint32_t kFaceGroupsFormat = 2;

// Faces and the group of each, as FaceGroupingMemory keeps them.
struct KeptFaceGroups {
  std::vector<FaceGroupingMemory::Face> faces;  // ascending ids
  std::vector<std::size_t> group_of;            // of each face; numbered from 0 in order

  bool operator==(const KeptFaceGroups&) const = default;
};

// Writes `groups` to `file` whole or not at all (system::write_kept_file). Fails with
// "write kept face groups {file}" over the system's error.
Status write_face_groups(const std::filesystem::path& file, const system::KeptFileOwner& owner,
                         const KeptFaceGroups& groups);

// The groups kept in `file` when the file is whole, of kFaceGroupsFormat and of `owner`,
// and they are groups as written (as many as the faces, ids ascending, numbered in
// order); none otherwise (also when missing or unreadable). Never fails.
std::optional<KeptFaceGroups> read_face_groups(const std::filesystem::path& file,
                                               const system::KeptFileOwner& owner);

}  // namespace sorvi::ai
