#include "core/ai/face_grouping.h"

#include <algorithm>
#include <limits>
#include <map>

#include "core/ai/vector_blocks.h"

namespace sorvi::ai {
namespace {

constexpr std::size_t kNoGroup = std::numeric_limits<std::size_t>::max();

// The faces seen so far of one embedding length, with their groups.
struct LengthBucket {
  explicit LengthBucket(std::size_t dimension) : vectors(dimension) {}

  void add(std::span<const float> vector, std::size_t group) {
    if (vectors.size() % VectorBlocks::kLanes == 0) block_lowest_group.push_back(group);
    vectors.add(vector);
    groups.push_back(group);
    block_lowest_group.back() = std::min(block_lowest_group.back(), group);
    lowest_group = std::min(lowest_group, group);
  }

  // The lowest group with a member in this bucket that is at least `threshold` alike to
  // `face`, if lower than `best`; else `best`.
  std::size_t lowest_alike_group(std::span<const float> face, float threshold,
                                 std::size_t best) const {
    float sums[VectorBlocks::kLanes];
    for (std::size_t block = 0; block < vectors.block_count(); ++block) {
      if (block_lowest_group[block] >= best) continue;
      vectors.dot_block(face, block, sums);
      const std::size_t first = block * VectorBlocks::kLanes;
      const std::size_t end = std::min(first + VectorBlocks::kLanes, vectors.size());
      for (std::size_t k = first; k < end; ++k) {
        if (sums[k - first] >= threshold) best = std::min(best, groups[k]);
      }
    }
    return best;
  }

  VectorBlocks vectors;
  std::vector<std::size_t> groups;              // of each vector
  std::vector<std::size_t> block_lowest_group;  // of each block
  std::size_t lowest_group = kNoGroup;
};

}  // namespace

std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold) {
  std::map<std::size_t, LengthBucket> buckets;  // by embedding length
  std::vector<std::size_t> group_of;
  group_of.reserve(embeddings.size());
  std::size_t groups = 0;
  // A similarity of 0 (embeddings of different lengths, or empty) qualifies only when
  // the threshold is not above it.
  const bool zero_qualifies = 0.0f >= threshold;
  for (const std::vector<float>& face : embeddings) {
    std::size_t best = kNoGroup;
    if (zero_qualifies) {
      for (const auto& [length, bucket] : buckets) {
        if (length != face.size() || face.empty()) best = std::min(best, bucket.lowest_group);
      }
    }
    if (!face.empty()) {
      if (auto same = buckets.find(face.size()); same != buckets.end()) {
        best = same->second.lowest_alike_group(face, threshold, best);
      }
    }
    const std::size_t group = best == kNoGroup ? groups++ : best;
    group_of.push_back(group);
    buckets.try_emplace(face.size(), face.size()).first->second.add(face, group);
  }
  return group_of;
}

}  // namespace sorvi::ai
