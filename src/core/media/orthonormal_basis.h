#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace sorvi::media {

// Makes the rows of `basis` orthonormal in place (Gram-Schmidt, in row order), so that
// the closest sum of them to a vector is the sum of its projections on each row. The
// first row keeps its direction: a level put first stays the level.
template <std::size_t Cells, std::size_t Rows>
void make_orthonormal(std::array<std::array<double, Cells>, Rows>& basis) {
  for (std::size_t k = 0; k < Rows; ++k) {
    for (std::size_t j = 0; j < k; ++j) {
      double dot = 0;
      for (std::size_t i = 0; i < Cells; ++i) dot += basis[k][i] * basis[j][i];
      for (std::size_t i = 0; i < Cells; ++i) basis[k][i] -= dot * basis[j][i];
    }
    double norm = 0;
    for (double value : basis[k]) norm += value * value;
    norm = std::sqrt(norm);
    for (double& value : basis[k]) value /= norm;
  }
}

}  // namespace sorvi::media
