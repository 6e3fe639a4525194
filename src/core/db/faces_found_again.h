#pragma once
// Which of the faces just found in a picture are faces stored for it before, so that a
// face found again keeps what the user said of it (its id, its person) instead of
// coming back as a stranger. Pure functions, safe anywhere.
//
// A face stored before was found in the picture as it is now, or in an earlier state of
// it: a photo edited since (cropped, resized, touched up) shows its faces elsewhere or
// at another scale.
//
//   unchanged picture   a new face is an earlier one when their boxes overlap by
//                       kSameFaceOverlap or more (intersection over union)
//   changed picture     the earlier boxes are first carried into the new picture by the
//                       edit that explains the most faces: the resize from the earlier
//                       picture's size to the new one; none (a crop from the top-left
//                       corner, or an edit of the pixels alone); the scale and shift that
//                       takes one earlier face onto a new face that looks like it; and
//                       each of these after the picture was turned a quarter, half or
//                       three quarters of a turn, or mirrored (the seven other ways a
//                       picture can be laid, Orientation). A new face is then an earlier
//                       one when their boxes overlap by kSameFaceOverlap or more and
//                       their embeddings are at least kSameFaceSimilarity alike
//
// Each face is paired at most once, the pairs of highest overlap first. Of two edits
// that explain as many faces, the one whose pairs overlap more wins, then the one tried
// first (the picture as it lay before the turned ones, in the order above). An earlier
// face no edit pairs with a new one is not found again: where it would be now is not
// known, and no box is guessed for it.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace sorvi::db {

// Overlap (intersection over union) at which a face found in a picture is the one found
// there before.
inline constexpr double kSameFaceOverlap = 0.5;

// The least similarity (the dot product of the unit-length embeddings) of one face seen
// in two states of one picture: an edit leaves a face's embedding far closer than two
// photos of one person ever are, so a stranger who stands where the named person stood
// keeps no name.
inline constexpr double kSameFaceSimilarity = 0.5;

// A box [x, y, width, height] in pixels of the upright picture.
using FaceBox = std::array<double, 4>;

// A picture's upright size in pixels.
struct PictureSize {
  double width = 0;
  double height = 0;
};

struct FoundFace {
  FaceBox box{};
  std::vector<float> embedding;
};

struct EarlierFace {
  std::optional<FaceBox> box;  // none when the stored box is unreadable
  std::vector<float> embedding;
  // The picture the face was found in, when it has changed since: its size, when known.
  bool picture_changed = false;
  std::optional<PictureSize> earlier_size;
};

struct FacesFoundAgain {
  // For each face found, the index of the earlier face it is, if any.
  std::vector<std::optional<std::size_t>> earlier_of;
};

// The eight ways a picture can lie: as it was, turned (clockwise) or mirrored (left to
// right), or both.
enum class Orientation { kAsItWas, kMirrored, kHalfTurn, kMirroredUpsideDown, kTransposed,
                         kQuarterTurn, kTransverse, kThreeQuarterTurn };

// The box of a picture of `size`, as it lies in that picture laid `orientation`.
FaceBox oriented_box(const FaceBox& box, Orientation orientation, PictureSize size);

// Intersection over union of two boxes; 0 when their union has no area.
double box_overlap(const FaceBox& a, const FaceBox& b);

// `size` is the picture's size now, when known.
FacesFoundAgain faces_found_again(const std::vector<EarlierFace>& earlier,
                                  const std::vector<FoundFace>& found,
                                  std::optional<PictureSize> size);

}  // namespace sorvi::db
