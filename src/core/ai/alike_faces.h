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
#include <functional>
#include <span>
#include <vector>

#include "base/app_error.h"
#include "core/ai/embedding_dot.h"
#include "core/ai/face_codes.h"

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

// The same search in two steps, for faces whose embeddings are not all held at once
// (face_embeddings.h, set aside): first by codes, then exactly among few faces.

// `count` faces' codes of `dimension` bytes each, one after another, and their bounds.
struct CodedRows {
  const std::int8_t* codes = nullptr;
  const FaceCode* bounds = nullptr;
  std::size_t count = 0;
  std::size_t dimension = 0;

  const std::int8_t* code(std::size_t i) const { return codes + i * dimension; }
};

// Reads the exact embeddings of faces [begin, end) as floats, one after another into
// `out`. Called from several threads at once.
using ReadFaces = std::function<Status(std::size_t begin, std::size_t end, float* out)>;

// For each face (more than kComparedPairwiseUpTo of them), the faces the buckets offer
// it, as alike_faces compares them, less those its code shows cannot be `threshold`
// alike: alike_faces' answer for the face is among these. The embeddings are read once,
// a share at a time, for the buckets; the first failed read is the answer.
Result<std::vector<std::vector<std::uint32_t>>> may_be_alike(const CodedRows& coded,
                                                             const ReadFaces& read,
                                                             float threshold);

// alike_faces' answer for the faces `members` (ascending), numbered among them, from
// their exact embeddings `rows` (floats, in the same order) and what may_be_alike gave:
// the same as for every face at once, wherever a face's candidates are all members.
std::vector<std::vector<AlikeFace>> alike_among(const EmbeddingRows& rows,
                                                std::span<const std::uint32_t> members,
                                                const std::vector<std::vector<std::uint32_t>>& candidates,
                                                float threshold);

}  // namespace sorvi::ai
