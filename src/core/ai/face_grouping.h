#pragma once
// Grouping unnamed faces into people, apart from the catalogue: average link
// (average_link.h) over the links between alike faces (alike_faces.h), so that a group
// is one person and a face joins it only when it is close to the group as a whole. A
// face alike to no group stays alone: a doubtful face is better left for the user than
// put under another person's name.
//
// Only embeddings of one length are compared; an empty embedding, or one that is not a
// number throughout, stays alone. Safe anywhere; a set-aside block is read, nothing else.

#include <cstddef>
#include <span>
#include <vector>

#include "base/app_error.h"
#include "core/ai/alike_faces.h"
#include "core/ai/face_embeddings.h"

namespace sorvi::ai {

// The mean similarity at which two groups of faces are one person. Chosen on synthetic
// embeddings drawn to the figures of a real recogniser on a real library (people of 2
// to 10 photos, strangers, look-alikes: bench/face_bench prints the figures): there
// both the share of grouped pairs that are one person and the share of one person's
// pairs that are grouped stay above 0.9; 0.45 lets look-alikes in, 0.55 splits people.
inline constexpr float kFaceGroupingThreshold = 0.5f;

// The group number of each face (groups numbered 0, 1, ... in the order of their first
// face). In memory, once the alike faces are found, the embeddings of faces alike to
// none (alone whatever is merged) are let go before the groups are merged.
//
// Set aside, the groups are the same, found with less held at once: the faces the
// buckets offer each face are weighed by their codes, and only those that may be alike
// are kept; the faces so linked fall into parts that no link joins, and each part's
// embeddings are read back exactly, compared and merged, one part at a time. No merge
// joins two parts, and merges within one part depend on that part alone, so the groups
// are those of one merge over every face. Fails only when the scratch file does.
Result<std::vector<std::size_t>> group_faces(FaceEmbeddings embeddings,
                                             float threshold = kFaceGroupingThreshold);
std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold = kFaceGroupingThreshold);

}  // namespace sorvi::ai
