#include "core/ai/face_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/vector_clones.h"

namespace sorvi::ai {
namespace {

// A norm worked out in doubles, made a bound: nudged up past the few roundings of its
// sum and square root, and rounded up to a float.
float norm_bound(double squares) {
  const double norm = std::sqrt(squares) * (1 + 1e-12);
  const auto bound = static_cast<float>(norm);
  return static_cast<double>(bound) >= norm
             ? bound
             : std::nextafter(bound, std::numeric_limits<float>::infinity());
}

SORVI_VECTOR_CLONES
std::int32_t code_dot(const std::int8_t* a, const std::int8_t* b, std::size_t dimension) {
  // At most 127 * 127 per value: no sum of fewer than 130,000 values overflows.
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < dimension; ++i) {
    sum += static_cast<std::int16_t>(a[i]) * static_cast<std::int16_t>(b[i]);
  }
  return sum;
}

}  // namespace

FaceCode code_face(std::span<const float> values, std::int8_t* out) {
  float largest = 0;
  for (float x : values) largest = std::max(largest, std::fabs(x));
  FaceCode code;
  code.scale = largest / 127;
  double coded = 0, residual = 0, whole = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double x = values[i];
    const double q =
        code.scale > 0 ? std::clamp(std::nearbyint(x / code.scale), -127.0, 127.0) : 0.0;
    out[i] = static_cast<std::int8_t>(q);
    const double part = q * code.scale;
    coded += part * part;
    residual += (x - part) * (x - part);
    whole += x * x;
  }
  code.coded_norm = norm_bound(coded);
  code.residual_norm = norm_bound(residual);
  code.norm = norm_bound(whole);
  return code;
}

bool may_reach(const FaceCode& a, const std::int8_t* a_code, const FaceCode& b,
               const std::int8_t* b_code, std::size_t dimension, float threshold) {
  // The exact sum of a.b splits as (sa qa).(sb qb) + (sa qa).rb + ra.b; the last two are
  // bounded by the norms (Cauchy-Schwarz). The float sum embedding_dot makes differs from
  // the exact one by at most (dimension + 8) roundings of 2^-24 of the sum of |a_i b_i|,
  // itself at most |a| |b|; the bound takes twice that.
  const double coded = static_cast<double>(a.scale) * static_cast<double>(b.scale) *
                       static_cast<double>(code_dot(a_code, b_code, dimension));
  const double lost = static_cast<double>(a.coded_norm) * b.residual_norm +
                      static_cast<double>(a.residual_norm) * b.norm;
  const double rounding = 2.0 * static_cast<double>(dimension + 8) * 0x1p-24 *
                          static_cast<double>(a.norm) * b.norm;
  // The doubles' own roundings, far below these, are covered by the last term.
  return coded + lost + rounding + 1e-9 >= threshold;
}

}  // namespace sorvi::ai
