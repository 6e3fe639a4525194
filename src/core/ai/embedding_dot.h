#pragma once
// The dot product of two embeddings as the people grouping compares faces: eight partial
// sums, element i going to sum i mod 8, then the eight added in a fixed order. The
// order is part of the function, not left to the compiler or the processor, so a pair
// of faces is as alike on every machine; eight independent sums let the loop run in
// vector registers. Internal to the people grouping; pure, safe anywhere.

#include <cstddef>

namespace sorvi::ai {

// Of `a` and `b`, `dimension` floats each.
float embedding_dot(const float* a, const float* b, std::size_t dimension);

// The same, summed in double precision: for sums of many faces, whose size would make
// 32-bit sums lose the digits that tell two groups apart.
double embedding_dot_wide(const float* a, const float* b, std::size_t dimension);

// `count` half-precision values as floats, into `out`: exact, as every half is a float,
// so a vector kept in half precision compares as its widened floats do.
void widen_halves(const _Float16* halves, float* out, std::size_t count);

}  // namespace sorvi::ai
