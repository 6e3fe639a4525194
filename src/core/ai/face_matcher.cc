#include "core/ai/face_matcher.h"

#include <limits>

namespace sorvi::ai {
namespace {

// The best reference so far. `score` starts at -1 so that only scores above it count;
// NaN never counts.
struct Best {
  double score = -1.0;
  std::size_t visit = std::numeric_limits<std::size_t>::max();
  std::int64_t person_id = 0;

  bool found() const { return visit != std::numeric_limits<std::size_t>::max(); }

  // Offers a reference: it wins on a higher score, or on an equal score when it is
  // visited earlier (in visiting order it would have come first and kept the place).
  void offer(double candidate, std::size_t candidate_visit, std::int64_t person) {
    if (candidate > score || (found() && candidate == score && candidate_visit < visit)) {
      score = candidate;
      visit = candidate_visit;
      person_id = person;
    }
  }
};

}  // namespace

FaceMatcher::FaceMatcher(const std::map<std::int64_t, std::vector<std::vector<float>>>& references) {
  std::size_t visit = 0;
  for (const auto& [person_id, vectors] : references) {
    for (const std::vector<float>& vector : vectors) {
      Bucket* bucket = nullptr;
      for (Bucket& each : buckets_) {
        if (each.vectors.dimension() == vector.size()) bucket = &each;
      }
      if (!bucket) bucket = &buckets_.emplace_back(vector.size());
      bucket->vectors.add(vector);
      bucket->person_ids.push_back(person_id);
      bucket->visit_numbers.push_back(visit++);
    }
  }
}

std::optional<FaceMatcher::Match> FaceMatcher::best_match(std::span<const float> face) const {
  Best best;
  float sums[VectorBlocks::kLanes];
  for (const Bucket& bucket : buckets_) {
    if (bucket.vectors.dimension() != face.size()) {
      // Every reference of another length scores 0; the first of them stands for all.
      best.offer(0.0, bucket.visit_numbers.front(), bucket.person_ids.front());
      continue;
    }
    for (std::size_t block = 0; block < bucket.vectors.block_count(); ++block) {
      bucket.vectors.dot_block(face, block, sums);
      const std::size_t first = block * VectorBlocks::kLanes;
      const std::size_t end = std::min(first + VectorBlocks::kLanes, bucket.vectors.size());
      for (std::size_t k = first; k < end; ++k) {
        best.offer(static_cast<double>(sums[k - first]), bucket.visit_numbers[k], bucket.person_ids[k]);
      }
    }
  }
  if (!best.found()) return std::nullopt;
  return Match{best.person_id, best.score};
}

}  // namespace sorvi::ai
