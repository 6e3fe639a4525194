#pragma once
// Grouping unnamed faces, apart from the catalogue: greedy first fit with single link.
// The faces are taken in order; each joins the first group (in the order the groups were
// started) holding a member whose similarity with it is at least the threshold, else
// starts a group of its own. Similarity: the dot product (plain_dot, vector_blocks.h)
// of two embeddings of the same, non-zero length, else 0; compared in 32-bit floats.
//
// Which group a face joins depends only on which earlier faces qualify (the lowest group
// among them), not on the order they are looked at. So faces are decided in batches:
// each batch is compared with the faces before it in blocks (VectorBlocks), a stretch
// that stays in the cache at a time, skipping blocks that cannot hold a lower group than
// the best found; then its faces are settled in order among themselves. The groups are
// exactly those of the face-by-face loop. Pure function; safe anywhere.

#include <cstddef>
#include <span>
#include <vector>

namespace sorvi::ai {

// The group number of each face (groups numbered 0, 1, ... in the order they start).
std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold);

}  // namespace sorvi::ai
