#include "core/ai/face_matcher.h"

#include <algorithm>
#include <limits>

namespace sorvi::ai {
namespace {

// A share of a core's second-level cache: the references compared with every face
// before the next share is read.
constexpr std::size_t kCacheChunkBytes = 256 * 1024;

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

FaceMatcher::FaceMatcher(
    const std::map<std::int64_t, std::vector<std::vector<float>>>& references) {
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
  const std::vector<float> one(face.begin(), face.end());
  return best_matches(std::span<const std::vector<float>>(&one, 1)).front();
}

std::vector<std::optional<FaceMatcher::Match>> FaceMatcher::best_matches(
    std::span<const std::vector<float>> faces) const {
  std::vector<Best> best(faces.size());
  float sums[VectorBlocks::kLanes];
  for (const Bucket& bucket : buckets_) {
    std::vector<std::size_t> same_length;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      if (faces[f].size() == bucket.vectors.dimension()) {
        same_length.push_back(f);
      } else {
        // Every reference of another length scores 0; the first of them stands for all.
        best[f].offer(0.0, bucket.visit_numbers.front(), bucket.person_ids.front());
      }
    }
    // The references a chunk at a time, each chunk small enough to stay in the
    // processor's cache while every face is compared with it: the references are read
    // from memory once per call instead of once per face.
    const std::size_t block_bytes =
        bucket.vectors.dimension() * VectorBlocks::kLanes * sizeof(float);
    const std::size_t chunk =
        std::max<std::size_t>(1, kCacheChunkBytes / std::max<std::size_t>(block_bytes, 1));
    for (std::size_t first_block = 0; first_block < bucket.vectors.block_count();
         first_block += chunk) {
      const std::size_t end_block = std::min(first_block + chunk, bucket.vectors.block_count());
      for (std::size_t f : same_length) {
        for (std::size_t block = first_block; block < end_block; ++block) {
          bucket.vectors.dot_block(faces[f], block, sums);
          const std::size_t first = block * VectorBlocks::kLanes;
          const std::size_t end = std::min(first + VectorBlocks::kLanes, bucket.vectors.size());
          // Most blocks hold nothing as good as the best so far: one pass finds out.
          float highest = -std::numeric_limits<float>::infinity();
          for (std::size_t k = 0; k < end - first; ++k) highest = std::max(highest, sums[k]);
          if (static_cast<double>(highest) < best[f].score) continue;
          for (std::size_t k = first; k < end; ++k) {
            best[f].offer(static_cast<double>(sums[k - first]), bucket.visit_numbers[k],
                          bucket.person_ids[k]);
          }
        }
      }
    }
  }
  std::vector<std::optional<Match>> matches;
  matches.reserve(faces.size());
  for (const Best& each : best) {
    matches.push_back(each.found() ? std::optional<Match>(Match{each.person_id, each.score})
                                   : std::nullopt);
  }
  return matches;
}

}  // namespace sorvi::ai
