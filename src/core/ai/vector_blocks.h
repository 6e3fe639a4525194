#pragma once
// Dot products of one query with many stored vectors, fast and bit for bit equal to the
// plain loop.
//
// Every dot product here is summed as `plain_dot` does it: the products of 32-bit
// floats added in index order to a 32-bit sum that starts at -0.0. Rounding makes
// that order part of the result, so the speed does not come from reordering one sum;
// it comes from computing many independent sums side by side. VectorBlocks keeps its
// vectors in blocks of kLanes, laid out dimension by dimension (the block's first
// elements, then their second elements, ...), so one pass over the query advances all
// of a block's sums at once, in vector registers.
//
// Internal to the face matcher and the people overview. A VectorBlocks is a plain
// value: const methods are safe from any thread, `add` one thread at a time.

#include <cstddef>
#include <span>
#include <vector>

namespace sorvi::ai {

// The reference sum: a[0] b[0] + a[1] b[1] + ... in 32-bit floats from -0.0.
// Precondition: a and b have the same length.
float plain_dot(std::span<const float> a, std::span<const float> b);

class VectorBlocks {
 public:
  static constexpr std::size_t kLanes = 32;

  explicit VectorBlocks(std::size_t dimension) : dimension_(dimension) {}

  std::size_t dimension() const { return dimension_; }
  std::size_t size() const { return size_; }
  std::size_t block_count() const { return (size_ + kLanes - 1) / kLanes; }

  // Appends a vector; it becomes number size() - 1. Precondition: its length is
  // dimension().
  void add(std::span<const float> vector);

  // The dot products of `query` with the vectors of block `block` (numbers kLanes *
  // block onwards) into out[0 .. kLanes); lanes past size() hold -0.0. Preconditions:
  // the query's length is dimension(); block < block_count().
  void dot_block(std::span<const float> query, std::size_t block, float* out) const;

  // The dot products with every vector, in order. Precondition: out.size() == size().
  void dot_all(std::span<const float> query, std::span<float> out) const;

 private:
  std::size_t dimension_;
  std::size_t size_ = 0;
  std::vector<float> data_;  // block_count() blocks of dimension_ x kLanes
};

}  // namespace sorvi::ai
