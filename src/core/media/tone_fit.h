#pragma once
// The one tone map that carries one picture's grey levels closest to another's over a
// range of cells: b ≈ gain × a + lift, fitted by least squares. Two saves of one page
// differ by such a map (another exposure, another JPEG's levels), so what is left after
// it is what differs in what they show. Internal to sorvi::media.

namespace sorvi::media {

struct ToneFit {
  double cells = 0;  // in the range; no map is fitted over none
  double gain = 1;
  double lift = 0;

  double residual(double a, double b) const { return b - (gain * a + lift); }
};

// Over the cells x in [first_x, last_x) of the rows y in [first_y, last_y), whose levels
// level_a(x, y) and level_b(x, y) give. A range of one level in `a` (variance of at most
// one step) has no slope to fit: its gain stays 1.
template <class LevelA, class LevelB>
ToneFit fit_tone(int first_x, int last_x, int first_y, int last_y, const LevelA& level_a,
                 const LevelB& level_b) {
  double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
  for (int y = first_y; y < last_y; ++y) {
    for (int x = first_x; x < last_x; ++x) {
      const double va = level_a(x, y);
      const double vb = level_b(x, y);
      n += 1;
      sa += va;
      sb += vb;
      saa += va * va;
      sab += va * vb;
    }
  }
  ToneFit fit{.cells = n};
  if (n == 0) return fit;
  const double variance = saa / n - (sa / n) * (sa / n);
  fit.gain = variance > 1.0 ? (sab / n - (sa / n) * (sb / n)) / variance : 1.0;
  fit.lift = sb / n - fit.gain * sa / n;
  return fit;
}

}  // namespace sorvi::media
