#include "core/ai/vector_blocks.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace sorvi::ai {

float plain_dot(std::span<const float> a, std::span<const float> b) {
  assert(a.size() == b.size());
  float sum = -0.0f;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

void VectorBlocks::add(std::span<const float> vector) {
  assert(vector.size() == dimension_);
  const std::size_t lane = size_ % kLanes;
  if (lane == 0) data_.resize(data_.size() + dimension_ * kLanes, 0.0f);
  float* block = data_.data() + (size_ / kLanes) * dimension_ * kLanes;
  for (std::size_t i = 0; i < dimension_; ++i) block[i * kLanes + lane] = vector[i];
  ++size_;
}

void VectorBlocks::dot_block(std::span<const float> query, std::size_t block, float* out) const {
  assert(query.size() == dimension_ && block < block_count());
  const float* column = data_.data() + block * dimension_ * kLanes;
  // Four sums per register, kLanes sums in all: eight independent chains of additions
  // keep the processor busy while each addition waits for the one before. Each lane is one vector's
  // sum, advanced in index order (no fused multiply-add: this file is built with -ffp-contract=off,
  // so every product is rounded as in plain_dot).
  constexpr std::size_t kWidth = 4;
  constexpr std::size_t kRegisters = kLanes / kWidth;
  using Four = float __attribute__((vector_size(kWidth * sizeof(float))));
  Four sums[kRegisters];
  for (Four& sum : sums) sum = Four{-0.0f, -0.0f, -0.0f, -0.0f};
  for (std::size_t i = 0; i < dimension_; ++i, column += kLanes) {
    const float qi = query[i];
    const Four q{qi, qi, qi, qi};
    for (std::size_t r = 0; r < kRegisters; ++r) {
      Four values;
      std::memcpy(&values, column + r * kWidth, sizeof values);
      sums[r] += q * values;
    }
  }
  const std::size_t used = std::min(kLanes, size_ - block * kLanes);
  float all[kLanes];
  std::memcpy(all, sums, sizeof all);
  std::copy(all, all + used, out);
  std::fill(out + used, out + kLanes, -0.0f);
}

void VectorBlocks::dot_all(std::span<const float> query, std::span<float> out) const {
  assert(out.size() == size_);
  float sums[kLanes];
  for (std::size_t block = 0; block < block_count(); ++block) {
    dot_block(query, block, sums);
    const std::size_t first = block * kLanes;
    std::copy(sums, sums + std::min(kLanes, size_ - first),
              out.begin() + static_cast<std::ptrdiff_t>(first));
  }
}

}  // namespace sorvi::ai
