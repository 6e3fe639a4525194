#include "core/ai/embedding_dot.h"

#include "base/vector_clones.h"

namespace sorvi::ai {
namespace {

constexpr std::size_t kSums = 8;

// Inlined into each build of the callers below, so that it takes their vectors.
template <class Sum>
[[gnu::always_inline]] inline Sum dot(const float* a, const float* b, std::size_t dimension) {
  Sum sums[kSums] = {};
  std::size_t i = 0;
  for (; i + kSums <= dimension; i += kSums) {
    for (std::size_t k = 0; k < kSums; ++k) sums[k] += Sum(a[i + k]) * Sum(b[i + k]);
  }
  for (std::size_t k = 0; i < dimension; ++i, ++k) sums[k] += Sum(a[i]) * Sum(b[i]);
  return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
}

}  // namespace

SORVI_VECTOR_CLONES
float embedding_dot(const float* a, const float* b, std::size_t dimension) {
  return dot<float>(a, b, dimension);
}

SORVI_VECTOR_CLONES
double embedding_dot_wide(const float* a, const float* b, std::size_t dimension) {
  return dot<double>(a, b, dimension);
}

}  // namespace sorvi::ai
