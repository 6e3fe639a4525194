#pragma once
// The comparison at the heart of face matching, apart from the catalogue: a fixed set
// of reference faces (faces that have a person), and for any other face the reference
// it resembles most.
//
// Score of two embeddings: their dot product (plain_dot, vector_blocks.h) when their
// lengths are equal, else 0; widened to 64 bits. The worker's embeddings have unit
// length, so this is their cosine. The references are visited person by person, by
// ascending person id, each person's faces in the order given; a face's best reference
// is the first one visited whose score is strictly greater than every score before it
// and than -1. So of equal scores the reference visited first wins.
//
// Immutable once built; const methods are safe from any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/ai/vector_blocks.h"

namespace sorvi::ai {

class FaceMatcher {
 public:
  // Each person's reference embeddings, in the order they are to be visited.
  explicit FaceMatcher(const std::map<std::int64_t, std::vector<std::vector<float>>>& references);

  bool empty() const { return buckets_.empty(); }

  struct Match {
    std::int64_t person_id = 0;
    double score = 0;
  };

  // The person of the best reference and its score; none when no score exceeds -1
  // (or there are no references).
  std::optional<Match> best_match(std::span<const float> face) const;

  // best_match of each face, in order; much faster than one face at a time, as each
  // stretch of references is compared with every face while it is in the cache.
  std::vector<std::optional<Match>> best_matches(std::span<const std::vector<float>> faces) const;

 private:
  // The references of one embedding length, in visiting order.
  struct Bucket {
    explicit Bucket(std::size_t dimension) : vectors(dimension) {}
    VectorBlocks vectors;
    std::vector<std::int64_t> person_ids;
    std::vector<std::size_t> visit_numbers;
  };

  std::vector<Bucket> buckets_;
};

}  // namespace sorvi::ai
