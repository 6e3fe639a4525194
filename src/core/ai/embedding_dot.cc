#include "core/ai/embedding_dot.h"

#include "base/vector_clones.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

namespace {

#if defined(__x86_64__)
// Eight halves at a time by the processor's own conversion: the compiler converts them
// one by one, which costs more than the dot products they feed.
[[gnu::target("avx,f16c")]] void widen_eight_at_a_time(const _Float16* halves, float* out,
                                                        std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(halves + i));
    _mm256_storeu_ps(out + i, _mm256_cvtph_ps(eight));
  }
  for (; i < count; ++i) out[i] = static_cast<float>(halves[i]);
}
#endif

}  // namespace

void widen_halves(const _Float16* halves, float* out, std::size_t count) {
#if defined(__x86_64__)
  static const bool converts = __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
  if (converts) return widen_eight_at_a_time(halves, out, count);
#endif
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(halves[i]);
}

}  // namespace sorvi::ai
