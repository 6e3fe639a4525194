#include "core/db/faces_found_again.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sorvi::db {
namespace {

// Proportions within this share of each other count as kept by a resize.
constexpr double kSameProportions = 0.01;

// How the earlier picture became the one now: x' = x * scale_x + shift_x, and alike for y.
struct Move {
  enum class Kind { kResize, kNone, kScaleAndShift };
  Kind kind = Kind::kNone;
  double scale = 1;
  double shift_x = 0;
  double shift_y = 0;
};

double similarity(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += double(a[i]) * b[i];
  return std::isfinite(sum) ? sum : 0;
}

bool has_area(const FaceBox& box) { return box[2] > 0 && box[3] > 0; }

// The face's box in the picture as it is now, after `move`.
std::optional<FaceBox> carried(const EarlierFace& face, const Move& move,
                               std::optional<PictureSize> size) {
  if (!face.box || !face.picture_changed) return face.box;
  const FaceBox& b = *face.box;
  switch (move.kind) {
    case Move::Kind::kNone:
      return b;
    case Move::Kind::kResize: {
      if (!size || !face.earlier_size || face.earlier_size->width <= 0 ||
          face.earlier_size->height <= 0) {
        return b;
      }
      const double sx = size->width / face.earlier_size->width;
      const double sy = size->height / face.earlier_size->height;
      return FaceBox{b[0] * sx, b[1] * sy, b[2] * sx, b[3] * sy};
    }
    case Move::Kind::kScaleAndShift:
      return FaceBox{b[0] * move.scale + move.shift_x, b[1] * move.scale + move.shift_y,
                     b[2] * move.scale, b[3] * move.scale};
  }
  return b;
}

// The move that takes `from` onto `to`: the scale of their areas, the centres aligned.
std::optional<Move> move_between(const FaceBox& from, const FaceBox& to) {
  if (!has_area(from) || !has_area(to)) return std::nullopt;
  const double scale = std::sqrt((to[2] * to[3]) / (from[2] * from[3]));
  if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
  return Move{.kind = Move::Kind::kScaleAndShift,
              .scale = scale,
              .shift_x = to[0] + to[2] / 2 - (from[0] + from[2] / 2) * scale,
              .shift_y = to[1] + to[3] / 2 - (from[1] + from[3] / 2) * scale};
}

struct Pairing {
  std::vector<std::optional<std::size_t>> earlier_of;
  std::size_t pairs = 0;
  std::size_t changed_pairs = 0;
  double overlap = 0;

  bool better_than(const Pairing& other) const {
    if (pairs != other.pairs) return pairs > other.pairs;
    return overlap > other.overlap;
  }
};

Pairing pair_under(const Move& move, const std::vector<EarlierFace>& earlier,
                   const std::vector<FoundFace>& found, std::optional<PictureSize> size) {
  struct Pair {
    double overlap;
    std::size_t found;
    std::size_t earlier;
  };
  std::vector<Pair> pairs;
  for (std::size_t e = 0; e < earlier.size(); ++e) {
    const std::optional<FaceBox> box = carried(earlier[e], move, size);
    if (!box) continue;
    for (std::size_t f = 0; f < found.size(); ++f) {
      const double shared = box_overlap(*box, found[f].box);
      if (!(shared >= kSameFaceOverlap)) continue;
      if (earlier[e].picture_changed &&
          !(similarity(earlier[e].embedding, found[f].embedding) >= kSameFaceSimilarity)) {
        continue;
      }
      pairs.push_back({shared, f, e});
    }
  }
  std::ranges::stable_sort(pairs, std::ranges::greater{}, &Pair::overlap);
  Pairing pairing;
  pairing.earlier_of.resize(found.size());
  std::vector<bool> taken(earlier.size());
  for (const Pair& pair : pairs) {
    if (pairing.earlier_of[pair.found] || taken[pair.earlier]) continue;
    pairing.earlier_of[pair.found] = pair.earlier;
    taken[pair.earlier] = true;
    ++pairing.pairs;
    if (earlier[pair.earlier].picture_changed) ++pairing.changed_pairs;
    pairing.overlap += pair.overlap;
  }
  return pairing;
}

// The move for earlier boxes that no face found explains: a resize that kept the
// picture's proportions, else none.
Move unexplained_move(const std::vector<EarlierFace>& earlier, std::optional<PictureSize> size) {
  if (!size || size->width <= 0 || size->height <= 0) return {};
  for (const EarlierFace& face : earlier) {
    if (!face.picture_changed || !face.earlier_size) continue;
    const PictureSize& before = *face.earlier_size;
    if (before.width <= 0 || before.height <= 0) continue;
    const double was = before.width / before.height;
    const double is = size->width / size->height;
    if (std::fabs(is - was) > kSameProportions * was) return {};
  }
  return Move{.kind = Move::Kind::kResize};
}

}  // namespace

double box_overlap(const FaceBox& a, const FaceBox& b) {
  const auto shared = [](double start_a, double size_a, double start_b, double size_b) {
    return std::max(0.0, std::min(start_a + size_a, start_b + size_b) - std::max(start_a, start_b));
  };
  const double inter = shared(a[0], a[2], b[0], b[2]) * shared(a[1], a[3], b[1], b[3]);
  const double joined = a[2] * a[3] + b[2] * b[3] - inter;
  const double share = inter / joined;
  return joined > 0 && std::isfinite(share) ? share : 0;
}

FacesFoundAgain faces_found_again(const std::vector<EarlierFace>& earlier,
                                  const std::vector<FoundFace>& found,
                                  std::optional<PictureSize> size) {
  std::vector<Move> moves{Move{.kind = Move::Kind::kResize}, Move{.kind = Move::Kind::kNone}};
  for (const EarlierFace& face : earlier) {
    if (!face.picture_changed || !face.box) continue;
    for (const FoundFace& seen : found) {
      if (similarity(face.embedding, seen.embedding) < kSameFaceSimilarity) continue;
      if (std::optional<Move> move = move_between(*face.box, seen.box)) moves.push_back(*move);
    }
  }
  Move chosen = moves.front();
  Pairing best = pair_under(chosen, earlier, found, size);
  for (std::size_t m = 1; m < moves.size(); ++m) {
    Pairing pairing = pair_under(moves[m], earlier, found, size);
    if (pairing.better_than(best)) {
      best = std::move(pairing);
      chosen = moves[m];
    }
  }
  if (best.changed_pairs == 0) chosen = unexplained_move(earlier, size);

  FacesFoundAgain result;
  result.earlier_of = std::move(best.earlier_of);
  result.carried_boxes.reserve(earlier.size());
  for (const EarlierFace& face : earlier) result.carried_boxes.push_back(carried(face, chosen, size));
  return result;
}

}  // namespace sorvi::db
