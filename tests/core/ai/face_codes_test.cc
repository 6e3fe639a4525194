// The codes of face embeddings tell which pairs cannot be alike: a pair they rule out is
// never one the exact comparison would keep, whatever the values, and they rule out the
// pairs far from alike.

#include "core/ai/face_codes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/ai/embedding_dot.h"

namespace sorvi::ai {
namespace {

struct Coded {
  std::vector<float> values;
  std::vector<std::int8_t> code;
  FaceCode bounds;
};

Coded coded(std::vector<float> values) {
  Coded out{std::move(values), {}, {}};
  out.code.resize(out.values.size());
  out.bounds = code_face(out.values, out.code.data());
  return out;
}

// A unit vector `similarity` alike to `to` (a unit vector) in a random direction.
std::vector<float> at_similarity(const std::vector<float>& to, double similarity, std::mt19937& random) {
  std::normal_distribution<double> normal;
  std::vector<double> other(to.size());
  double along = 0;
  for (std::size_t i = 0; i < to.size(); ++i) {
    other[i] = normal(random);
    along += other[i] * to[i];
  }
  double norm = 0;
  for (std::size_t i = 0; i < to.size(); ++i) {
    other[i] -= along * to[i];
    norm += other[i] * other[i];
  }
  std::vector<float> out(to.size());
  const double across = std::sqrt(1 - similarity * similarity);
  for (std::size_t i = 0; i < to.size(); ++i) {
    out[i] = static_cast<float>(similarity * to[i] + across * other[i] / std::sqrt(norm));
  }
  return out;
}

std::vector<float> unit(std::size_t dimension, std::mt19937& random, double spread = 1) {
  std::normal_distribution<double> normal(0, spread);
  std::vector<float> v(dimension);
  double norm = 0;
  for (float& x : v) {
    x = static_cast<float>(normal(random));
    norm += double{x} * x;
  }
  for (float& x : v) x = static_cast<float>(x / std::sqrt(norm));
  return v;
}

// At a threshold exactly at a pair's own exact similarity (the nearest a kept pair can
// be), the codes never rule the pair out: half-precision values, floats, short vectors,
// one value much larger than the rest, and vectors that are not of unit length.
TEST(FaceCodes, NeverRuleOutAPairTheExactComparisonKeeps) {
  const struct {
    const char* name;
    std::size_t dimension;
    bool halves;
    float peak;   // one value this large, else none
    float scale;  // of the whole vector
  } cases[] = {
      {"half precision, 512 values", 512, true, 0, 1},
      {"floats, 512 values", 512, false, 0, 1},
      {"a few values", 5, false, 0, 1},
      {"one value dominating", 512, true, 0.9f, 1},
      {"not of unit length", 128, false, 0, 37},
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<double> alike(-0.2, 0.99);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int pair = 0; pair < 400; ++pair) {
      std::vector<float> a = unit(c.dimension, random);
      std::vector<float> b = at_similarity(a, alike(random), random);
      if (c.peak > 0) a[pair % c.dimension] = c.peak;
      for (std::vector<float>* v : {&a, &b}) {
        for (float& x : *v) {
          x *= c.scale;
          if (c.halves) x = static_cast<float>(static_cast<_Float16>(x));
        }
      }
      const Coded ca = coded(a), cb = coded(b);
      const float exact = embedding_dot(a.data(), b.data(), c.dimension);
      EXPECT_TRUE(may_reach(ca.bounds, ca.code.data(), cb.bounds, cb.code.data(), c.dimension, exact))
          << "exact " << exact;
      EXPECT_TRUE(may_reach(cb.bounds, cb.code.data(), ca.bounds, ca.code.data(), c.dimension, exact));
    }
  }
}

// Faces of different people (about 0 alike) and faces well below the threshold are ruled
// out: the exact comparison is left only the pairs near it.
TEST(FaceCodes, RuleOutPairsFarBelowTheThreshold) {
  std::mt19937 random(9);
  int kept = 0;
  for (int pair = 0; pair < 500; ++pair) {
    const std::vector<float> a = unit(512, random);
    const Coded ca = coded(a);
    for (double similarity : {0.0, 0.3, 0.4}) {
      const Coded other = coded(at_similarity(a, similarity, random));
      kept += may_reach(ca.bounds, ca.code.data(), other.bounds, other.code.data(), 512, 0.5f);
    }
  }
  EXPECT_EQ(kept, 0);
}

// A vector of zeros codes to zeros and is alike to nothing above 0.
TEST(FaceCodes, AZeroVectorReachesNoPositiveThreshold) {
  const Coded zero = coded(std::vector<float>(64, 0.0f));
  std::mt19937 random(3);
  const Coded other = coded(unit(64, random));
  EXPECT_EQ(zero.bounds.scale, 0.0f);
  EXPECT_FALSE(may_reach(zero.bounds, zero.code.data(), other.bounds, other.code.data(), 64, 0.01f));
}

}  // namespace
}  // namespace sorvi::ai
