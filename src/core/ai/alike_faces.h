#pragma once
// The faces most alike to each face, among faces whose embeddings have one length: the
// links the people grouping (average_link.h) may merge groups along.
//
// Up to kMaxAlikeFaces others per face, each at least the threshold alike
// (embedding_dot.h), most alike first. A few thousand faces are compared pair by pair.
// More are first sorted into buckets by random projections (the signs of their dot
// products with 256 fixed random directions; faces alike in look fall on the same side
// of most of them): a face is compared only with the faces that share one of its
// buckets, or a bucket one uncertain side away, those agreeing on most signs first. The
// cost then grows with the number of faces, not with its square, and a pair as alike as
// two photos of one person is seldom missed; a group needs only one of its links to be
// found, as a face's other links lead there too.
//
// The answer depends only on the embeddings and their order (the directions come from a
// fixed seed). Pure function; safe anywhere. Work is shared out between a few threads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ai/embedding_dot.h"

namespace sorvi::ai {

inline constexpr std::size_t kMaxAlikeFaces = 24;
// Up to this many faces every pair is compared.
inline constexpr std::size_t kComparedPairwiseUpTo = 3000;

// `count` embeddings of `dimension` floats each, one after another; or, where `halves`
// is set instead of `data`, of `dimension` half-precision values each, held in half the
// memory and compared as their floats (the same numbers: every half is a float).
struct EmbeddingRows {
  const float* data = nullptr;
  std::size_t count = 0;
  std::size_t dimension = 0;
  const _Float16* halves = nullptr;

  // Row i as floats: where it lies, or widened into `room` (`dimension` floats). Valid
  // while the rows and `room` are and `room` is not written.
  const float* row(std::size_t i, float* room) const {
    if (data) return data + i * dimension;
    widen_halves(halves + i * dimension, room, dimension);
    return room;
  }
};

struct AlikeFace {
  std::uint32_t face = 0;
  float similarity = 0;
};

// For each face, the faces at least `threshold` alike to it, most alike first (equally
// alike: the lower number first), at most kMaxAlikeFaces. With `pairwise` every pair
// is compared whatever the number of faces (the reference the buckets are measured
// against).
std::vector<std::vector<AlikeFace>> alike_faces(const EmbeddingRows& rows, float threshold,
                                                bool pairwise = false);

}  // namespace sorvi::ai
