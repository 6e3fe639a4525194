#include "core/ai/face_groups_file.h"

#include <cassert>
#include <limits>

namespace sorvi::ai {

// A face's id and fingerprint, found by system::KeptFileOut and KeptFileIn beside it.
void kept_fields(system::KeptFileOut& out, const FaceGroupingMemory::Face& face);
void kept_fields(system::KeptFileIn& in, FaceGroupingMemory::Face& face);

namespace {

constexpr system::KeptFileKind kKind{
    .magic = "SORVIFAC", .end = "FACEEND!", .format = kFaceGroupsFormat, .name = "face groups"};

// Whether the groups are as the memory keeps them: one per face, the faces in ascending
// id order, the groups numbered 0, 1, ... in the order of their first face.
bool as_kept(const KeptFaceGroups& groups) {
  if (groups.group_of.size() != groups.faces.size()) return false;
  std::size_t groups_seen = 0;
  for (std::size_t k = 0; k < groups.faces.size(); ++k) {
    if (k > 0 && groups.faces[k].id <= groups.faces[k - 1].id) return false;
    if (groups.group_of[k] > groups_seen) return false;
    if (groups.group_of[k] == groups_seen) ++groups_seen;
  }
  return true;
}

}  // namespace

void kept_fields(system::KeptFileOut& out, const FaceGroupingMemory::Face& face) {
  out.field(face.id);
  out.field(face.fingerprint);
}

void kept_fields(system::KeptFileIn& in, FaceGroupingMemory::Face& face) {
  in.field(face.id);
  in.field(face.fingerprint);
}

Status write_face_groups(const std::filesystem::path& file, const system::KeptFileOwner& owner,
                         const KeptFaceGroups& groups) {
  // A face is its own group at most: the numbers fit in 32 bits while the faces do.
  assert(groups.faces.size() <= std::numeric_limits<std::uint32_t>::max());
  const std::vector<std::uint32_t> numbers(groups.group_of.begin(), groups.group_of.end());
  return system::write_kept_file(file, kKind, owner, [&](system::KeptFileOut& out) {
    out.field(groups.faces);
    out.field(numbers);
  });
}

std::optional<KeptFaceGroups> read_face_groups(const std::filesystem::path& file,
                                               const system::KeptFileOwner& owner) {
  KeptFaceGroups groups;
  std::vector<std::uint32_t> numbers;
  const bool whole = system::read_kept_file(file, kKind, owner, [&](system::KeptFileIn& in) {
    in.field(groups.faces);
    in.field(numbers);
    return true;
  });
  if (!whole) return std::nullopt;
  groups.group_of.assign(numbers.begin(), numbers.end());
  if (!as_kept(groups)) return std::nullopt;
  return groups;
}

}  // namespace sorvi::ai
