#pragma once
// Grouping faces by average link: every face starts alone; the two groups whose faces
// are the most alike on average (the mean similarity over every pair of one face from
// each) are merged, again and again, while that mean reaches the threshold. A face
// therefore joins a group only when it is close to the group as a whole: one look-alike
// member cannot pull it in, and groups never chain into one through a series of close
// pairs, as they do when any single close pair joins them.
//
// Only groups linked by at least one pair of alike faces (alike_faces.h) are weighed
// against each other. The mean itself is exact: with the dot product as similarity, the
// mean over all pairs of two groups is the dot product of the sums of their embeddings
// divided by the two sizes, so a group is kept as the sum of its faces.
//
// Pure function; safe anywhere.

#include <cstddef>
#include <vector>

#include "core/ai/alike_faces.h"

namespace sorvi::ai {

// The group number of each face, groups numbered 0, 1, ... in the order of their first
// face. `alike` is what alike_faces gave for `rows` (the links to weigh); the answer
// depends only on the embeddings, the links and the threshold.
std::vector<std::size_t> average_link_groups(const EmbeddingRows& rows,
                                             std::vector<std::vector<AlikeFace>> alike,
                                             float threshold);

}  // namespace sorvi::ai
