/*
 * Builds a list of candidate moves, scores each by the pairing it yields, and returns the best
 * pairing. faces_found_again makes the list, pair_under carries the earlier boxes by one move and
 * matches them with the found ones, and Pairing::better_than ranks the outcomes. The list's order
 * matters, because a later move replaces the best only when strictly better. Faces of an unchanged
 * picture ignore the move, so when no picture changed the first candidate already settles the
 * result.
 */
#include "core/db/faces_found_again.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sorvi::db {
namespace {

// Tried in this order, so on a tie the picture as it lay wins over a turned one.
constexpr Orientation kOrientations[] = {
    Orientation::kAsItWas,    Orientation::kMirrored,    Orientation::kHalfTurn,
    Orientation::kMirroredUpsideDown, Orientation::kTransposed, Orientation::kQuarterTurn,
    Orientation::kTransverse, Orientation::kThreeQuarterTurn};

// These four swap the axes: the old height becomes the width that a resize has to be measured
// against.
bool lies_across(Orientation o) {
  return o == Orientation::kTransposed || o == Orientation::kQuarterTurn ||
         o == Orientation::kTransverse || o == Orientation::kThreeQuarterTurn;
}

// How the earlier picture became the one now: laid `orientation`, then resized (kResize),
// or scaled and shifted: x' = x * scale + shift_x, and alike for y.
struct Move {
  enum class Kind { kResize, kNone, kScaleAndShift };
  Kind kind = Kind::kNone;
  Orientation orientation = Orientation::kAsItWas;
  double scale = 1;
  double shift_x = 0;
  double shift_y = 0;
};

double similarity(const std::vector<float>& a, const std::vector<float>& b) {
  // Embeddings that cannot be compared count as 0, below kSameFaceSimilarity, so such a face of a
  // changed picture pairs with nothing.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += double(a[i]) * b[i];
  return std::isfinite(sum) ? sum : 0;
}

bool has_area(const FaceBox& box) { return box[2] > 0 && box[3] > 0; }

// The face's box in the picture as it is now, after `move`.
std::optional<FaceBox> carried(const EarlierFace& face, const Move& move,
                               std::optional<PictureSize> size) {
  // A missing box stays none, and the face is then left out of the pairing.
  if (!face.box || !face.picture_changed) return face.box;
  const FaceBox& b = *face.box;
  switch (move.kind) {
    case Move::Kind::kNone:
      return b;
    case Move::Kind::kResize: {
      // Without both sizes there is no ratio. The unturned box can still be tried where it was,
      // but turning or mirroring needs the earlier size, so those moves give none.
      if (!size || !face.earlier_size || face.earlier_size->width <= 0 ||
          face.earlier_size->height <= 0) {
        return move.orientation == Orientation::kAsItWas ? std::optional<FaceBox>(b) : std::nullopt;
      }
      const PictureSize before = *face.earlier_size;
      const FaceBox turned = oriented_box(b, move.orientation, before);
      // A 400 by 300 picture given a quarter turn lies 300 by 400; if it is now 150 by 200, sx =
      // 150 / 300 and sy = 200 / 400, both 0.5.
      const bool across = lies_across(move.orientation);
      const double sx = size->width / (across ? before.height : before.width);
      const double sy = size->height / (across ? before.width : before.height);
      return FaceBox{turned[0] * sx, turned[1] * sy, turned[2] * sx, turned[3] * sy};
    }
    case Move::Kind::kScaleAndShift: {
      // Turning in a picture of size zero can give negative coordinates. That is harmless because
      // move_between measured its shift from the same zero size; the two must stay alike.
      const FaceBox turned = oriented_box(b, move.orientation, PictureSize{});
      return FaceBox{turned[0] * move.scale + move.shift_x, turned[1] * move.scale + move.shift_y,
                     turned[2] * move.scale, turned[3] * move.scale};
    }
  }
  return b;
}

// The move that takes `from`, laid `orientation`, onto `to`: the scale of their areas,
// the centres aligned.
std::optional<Move> move_between(const FaceBox& from, const FaceBox& to, Orientation orientation) {
  if (!has_area(from) || !has_area(to)) return std::nullopt;
  const FaceBox turned = oriented_box(from, orientation, PictureSize{});
  // The root turns a ratio of areas into one of lengths. From [100, 100, 40, 40] to [30, 50, 20,
  // 20] unturned, scale is sqrt(400 / 1600) = 0.5, shift_x is 40 - 120 * 0.5 = -20 and shift_y is
  // 60 - 60 = 0, which carries the corner to (30, 50).
  const double scale = std::sqrt((to[2] * to[3]) / (turned[2] * turned[3]));
  if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
  return Move{.kind = Move::Kind::kScaleAndShift,
              .orientation = orientation,
              .scale = scale,
              .shift_x = to[0] + to[2] / 2 - (turned[0] + turned[2] / 2) * scale,
              .shift_y = to[1] + to[3] / 2 - (turned[1] + turned[3] / 2) * scale};
}

struct Pairing {
  std::vector<std::optional<std::size_t>> earlier_of;
  std::size_t pairs = 0;
  double overlap = 0;

  bool better_than(const Pairing& other) const {
    // The count decides before the overlap: three pairs at 0.5 (1.5 in sum) beat two at 0.9 (1.8).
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
      // In an unchanged picture the box alone decides, so a face without a usable embedding can
      // still be found again there.
      if (earlier[e].picture_changed &&
          !(similarity(earlier[e].embedding, found[f].embedding) >= kSameFaceSimilarity)) {
        continue;
      }
      pairs.push_back({shared, f, e});
    }
  }
  // Stable, so equal overlaps keep the order of the earlier faces, then of the found ones, and the
  // result is repeatable.
  std::ranges::stable_sort(pairs, std::ranges::greater{}, &Pair::overlap);
  Pairing pairing;
  pairing.earlier_of.resize(found.size());
  std::vector<bool> taken(earlier.size());
  for (const Pair& pair : pairs) {
    // Greedy, not the largest possible matching: with overlaps A-0 0.9, B-0 0.7 and A-1 0.6, A
    // takes face 0, and both B and face 1 stay unpaired.
    if (pairing.earlier_of[pair.found] || taken[pair.earlier]) continue;
    pairing.earlier_of[pair.found] = pair.earlier;
    taken[pair.earlier] = true;
    ++pairing.pairs;
    pairing.overlap += pair.overlap;
  }
  return pairing;
}

}  // namespace

double box_overlap(const FaceBox& a, const FaceBox& b) {
  const auto shared = [](double start_a, double size_a, double start_b, double size_b) {
    // Clamped at 0, since boxes apart on both axes would otherwise multiply two negative lengths
    // into a positive area.
    return std::max(0.0, std::min(start_a + size_a, start_b + size_b) - std::max(start_a, start_b));
  };
  const double inter = shared(a[0], a[2], b[0], b[2]) * shared(a[1], a[3], b[1], b[3]);
  const double joined = a[2] * a[3] + b[2] * b[3] - inter;
  // May divide by zero; the next line turns that result into 0. For [0, 0, 10, 10] and [5, 0, 10,
  // 10] it is 50 / 150, too little for one face.
  const double share = inter / joined;
  return joined > 0 && std::isfinite(share) ? share : 0;
}

FaceBox oriented_box(const FaceBox& box, Orientation orientation, PictureSize size) {
  const double w = size.width, h = size.height;
  const auto point = [&](double x, double y) -> std::pair<double, double> {
    switch (orientation) {
      case Orientation::kAsItWas: return {x, y};
      case Orientation::kMirrored: return {w - x, y};
      case Orientation::kHalfTurn: return {w - x, h - y};
      case Orientation::kMirroredUpsideDown: return {x, h - y};
      case Orientation::kTransposed: return {y, x};
      case Orientation::kQuarterTurn: return {h - y, x};
      case Orientation::kTransverse: return {h - y, w - x};
      case Orientation::kThreeQuarterTurn: return {y, w - x};
    }
    return {x, y};
  };
  const auto [x1, y1] = point(box[0], box[1]);
  const auto [x2, y2] = point(box[0] + box[2], box[1] + box[3]);
  // Mirroring or turning can swap the corners: x 10 to 30 in a width of 100 mirrors to 90 and 70,
  // giving x = 70 and width 20.
  return FaceBox{std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
}

FacesFoundAgain faces_found_again(const std::vector<EarlierFace>& earlier,
                                  const std::vector<FoundFace>& found,
                                  std::optional<PictureSize> size) {
  std::vector<Move> moves{Move{.kind = Move::Kind::kResize}, Move{.kind = Move::Kind::kNone}};
  for (Orientation o : kOrientations) {
    // The unturned resize already stands at the front.
    if (o == Orientation::kAsItWas) continue;
    moves.push_back(Move{.kind = Move::Kind::kResize, .orientation = o});
  }
  for (Orientation o : kOrientations) {
    for (const EarlierFace& face : earlier) {
      if (!face.picture_changed || !face.box) continue;
      for (const FoundFace& seen : found) {
        // A pair this unlike would be refused by pair_under too, so a move built on it could not
        // explain that pair.
        if (similarity(face.embedding, seen.embedding) < kSameFaceSimilarity) continue;
        if (std::optional<Move> move = move_between(*face.box, seen.box, o)) moves.push_back(*move);
      }
    }
  }
  Pairing best = pair_under(moves.front(), earlier, found, size);
  for (std::size_t m = 1; m < moves.size(); ++m) {
    Pairing pairing = pair_under(moves[m], earlier, found, size);
    // Strict comparison keeps the earlier move on a tie.
    if (pairing.better_than(best)) best = std::move(pairing);
  }
  return FacesFoundAgain{std::move(best.earlier_of)};
}

}  // namespace sorvi::db
