#include "core/ai/embedding_dot.h"

namespace sorvi::ai {
namespace {

// Also built for processors with wider vectors, chosen when the program starts: the eight
// sums then fill one register instead of two, each summed as before.
#if defined(__x86_64__)
#define SORVI_WIDE_VECTORS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define SORVI_WIDE_VECTORS
#endif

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

SORVI_WIDE_VECTORS
float embedding_dot(const float* a, const float* b, std::size_t dimension) {
  return dot<float>(a, b, dimension);
}

SORVI_WIDE_VECTORS
double embedding_dot_wide(const float* a, const float* b, std::size_t dimension) {
  return dot<double>(a, b, dimension);
}

}  // namespace sorvi::ai
