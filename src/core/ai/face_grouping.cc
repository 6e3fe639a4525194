#include "core/ai/face_grouping.h"

#include <algorithm>
#include <limits>
#include <map>

#include "core/ai/vector_blocks.h"

namespace sorvi::ai {
namespace {

constexpr std::size_t kNoGroup = std::numeric_limits<std::size_t>::max();

// Faces decided together: each is compared with all faces before the batch a stretch
// at a time, every face of the batch against one stretch while it is in the cache, so
// the earlier faces are read from memory once per batch instead of once per face.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kCacheChunkBytes = 256 * 1024;

// The faces decided so far of one embedding length, with their groups.
struct LengthBucket {
  explicit LengthBucket(std::size_t dimension) : vectors(dimension) {}

  void add(std::span<const float> vector, std::size_t group) {
    if (vectors.size() % VectorBlocks::kLanes == 0) block_lowest_group.push_back(group);
    vectors.add(vector);
    groups.push_back(group);
    block_lowest_group.back() = std::min(block_lowest_group.back(), group);
    lowest_group = std::min(lowest_group, group);
  }

  VectorBlocks vectors;
  std::vector<std::size_t> groups;              // of each vector
  std::vector<std::size_t> block_lowest_group;  // of each block
  std::size_t lowest_group = kNoGroup;
};

using Buckets = std::map<std::size_t, LengthBucket>;  // by embedding length

// Lowers best[j] to the lowest group of a face in `bucket` at least `threshold` alike to
// batch face j, for the batch faces `members` of the bucket's length. Blocks whose
// groups are all no lower than a face's best so far are skipped for that face.
void lowest_alike_groups(const LengthBucket& bucket, std::span<const std::vector<float>> batch,
                         const std::vector<std::size_t>& members, float threshold,
                         std::vector<std::size_t>& best) {
  const std::size_t block_bytes = bucket.vectors.dimension() * VectorBlocks::kLanes * sizeof(float);
  const std::size_t chunk = std::max<std::size_t>(1, kCacheChunkBytes / block_bytes);
  float sums[VectorBlocks::kLanes];
  for (std::size_t first_block = 0; first_block < bucket.vectors.block_count();
       first_block += chunk) {
    const std::size_t end_block = std::min(first_block + chunk, bucket.vectors.block_count());
    for (std::size_t j : members) {
      for (std::size_t block = first_block; block < end_block; ++block) {
        if (bucket.block_lowest_group[block] >= best[j]) continue;
        bucket.vectors.dot_block(batch[j], block, sums);
        const std::size_t first = block * VectorBlocks::kLanes;
        const std::size_t end = std::min(first + VectorBlocks::kLanes, bucket.vectors.size());
        for (std::size_t k = first; k < end; ++k) {
          if (sums[k - first] >= threshold) best[j] = std::min(best[j], bucket.groups[k]);
        }
      }
    }
  }
}

}  // namespace

std::vector<std::size_t> group_faces(std::span<const std::vector<float>> embeddings,
                                     float threshold) {
  Buckets buckets;
  std::vector<std::size_t> group_of;
  group_of.reserve(embeddings.size());
  std::size_t groups = 0;
  // A similarity of 0 (embeddings of different lengths, or empty) qualifies only when
  // the threshold is not above it.
  const bool zero_qualifies = 0.0f >= threshold;
  const auto zero_alike = [](std::size_t a, std::size_t b) { return a != b || a == 0; };

  for (std::size_t start = 0; start < embeddings.size(); start += kBatch) {
    const std::span<const std::vector<float>> batch =
        embeddings.subspan(start, std::min(kBatch, embeddings.size() - start));

    // The lowest alike group among the faces before the batch.
    std::vector<std::size_t> best(batch.size(), kNoGroup);
    std::map<std::size_t, std::vector<std::size_t>> by_length;
    for (std::size_t j = 0; j < batch.size(); ++j) {
      const std::size_t length = batch[j].size();
      if (zero_qualifies) {
        for (const auto& [bucket_length, bucket] : buckets) {
          if (zero_alike(bucket_length, length)) best[j] = std::min(best[j], bucket.lowest_group);
        }
      }
      if (length > 0) by_length[length].push_back(j);
    }
    for (const auto& [length, members] : by_length) {
      if (auto same = buckets.find(length); same != buckets.end()) {
        lowest_alike_groups(same->second, batch, members, threshold, best);
      }
    }

    // Then the faces of the batch in order, each also against the batch's faces
    // before it.
    for (std::size_t j = 0; j < batch.size(); ++j) {
      const std::vector<float>& face = batch[j];
      for (std::size_t i = 0; i < j; ++i) {
        const std::size_t earlier = group_of[start + i];
        if (earlier >= best[j]) continue;
        const bool alike = batch[i].size() == face.size() && !face.empty()
                               ? plain_dot(face, batch[i]) >= threshold
                               : zero_qualifies && zero_alike(batch[i].size(), face.size());
        if (alike) best[j] = earlier;
      }
      const std::size_t group = best[j] == kNoGroup ? groups++ : best[j];
      group_of.push_back(group);
      buckets.try_emplace(face.size(), face.size()).first->second.add(face, group);
    }
  }
  return group_of;
}

}  // namespace sorvi::ai
