#pragma once
// Face embeddings drawn to the figures a real detector and recogniser gave on a real
// library of 27 people (124 faces) and 80 strangers: same-person similarity lowest about
// 0.36, tenth percentile about 0.51, median about 0.72; different people at most about
// 0.6, with about 2.6 % of their pairs at or above 0.35 (look-alikes); nearly every face's
// nearest other face the same person. Used to choose and check the grouping threshold
// (people_overview_test) and to measure the grouping (bench/face_bench).
//
// The model: 512 dimensions. Every person has an identity vector made of a part all
// faces share (dimension 0), a "look" in a 12-dimension subspace (people of similar
// looks are alike there) and a part of their own over the rest; each face is its
// person's identity plus noise whose size varies from photo to photo (light, angle,
// blur), normalised to unit length. The parameters and the seed were chosen so the
// figures above come out; library_figures says how close they are.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <random>
#include <vector>

namespace sorvi::ai::testing {

struct SyntheticFaces {
  std::vector<std::vector<float>> embeddings;
  std::vector<int> person;  // of each face; a stranger's is a number of their own
};

inline constexpr std::size_t kFaceDimension = 512;

class FaceLibraryMaker {
 public:
  explicit FaceLibraryMaker(unsigned seed) : random_(seed) {}

  std::vector<float> identity() {
    std::vector<float> v(kFaceDimension, 0.0f);
    v[0] = static_cast<float>(std::sqrt(kShared));
    const std::vector<double> look = unit(kLookDimensions);
    for (std::size_t i = 0; i < kLookDimensions; ++i)
      v[1 + i] = static_cast<float>(std::sqrt(kLook) * look[i]);
    const std::vector<double> own = unit(kFaceDimension - 1 - kLookDimensions);
    for (std::size_t i = 0; i < own.size(); ++i)
      v[1 + kLookDimensions + i] = static_cast<float>(std::sqrt(1 - kShared - kLook) * own[i]);
    return v;
  }

  std::vector<float> face(const std::vector<float>& identity) {
    const double size = kNoise * std::exp(kNoiseSpread * normal_(random_));
    const std::vector<double> noise = unit(kFaceDimension);
    std::vector<double> v(kFaceDimension);
    double norm = 0;
    for (std::size_t i = 0; i < kFaceDimension; ++i) {
      v[i] = identity[i] + size * noise[i];
      norm += v[i] * v[i];
    }
    std::vector<float> out(kFaceDimension);
    for (std::size_t i = 0; i < kFaceDimension; ++i) {
      out[i] = static_cast<float>(v[i] / std::sqrt(norm));
    }
    return out;
  }

  std::mt19937& random() { return random_; }

 private:
  static constexpr double kShared = 0.2;
  static constexpr double kLook = 0.52;
  static constexpr std::size_t kLookDimensions = 12;
  static constexpr double kNoise = 0.6;
  static constexpr double kNoiseSpread = 0.4;

  std::vector<double> unit(std::size_t dimensions) {
    std::vector<double> v(dimensions);
    double norm = 0;
    for (double& x : v) {
      x = normal_(random_);
      norm += x * x;
    }
    for (double& x : v) x /= std::sqrt(norm);
    return v;
  }

  std::mt19937 random_;
  std::normal_distribution<double> normal_{0.0, 1.0};
};

// The library of the figures: 27 people with 2 to 10 faces (124 in all, 320 same-person
// pairs) and 80 strangers, in the shuffled order photos come in.
inline SyntheticFaces measured_library() {
  static constexpr int kSizes[] = {10, 10, 10, 9, 8, 7, 7, 5, 5, 5, 4, 4, 4, 4,
                                   3,  3,  3,  3, 3, 3, 2, 2, 2, 2, 2, 2, 2};
  FaceLibraryMaker maker(13);
  SyntheticFaces library;
  int person = 0;
  for (int size : kSizes) {
    const std::vector<float> identity = maker.identity();
    for (int k = 0; k < size; ++k) {
      library.embeddings.push_back(maker.face(identity));
      library.person.push_back(person);
    }
    ++person;
  }
  for (int s = 0; s < 80; ++s) {
    library.embeddings.push_back(maker.face(maker.identity()));
    library.person.push_back(1000 + s);
  }
  std::vector<std::size_t> order(library.person.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), maker.random());
  SyntheticFaces shuffled;
  for (std::size_t k : order) {
    shuffled.embeddings.push_back(library.embeddings[k]);
    shuffled.person.push_back(library.person[k]);
  }
  return shuffled;
}

// A large library of `faces` faces shaped the same way: people seen from a few to
// hundreds of times (sizes falling off as in a family's photos), and a fifth of the
// faces strangers seen once.
inline SyntheticFaces large_library(std::size_t faces, unsigned seed = 7) {
  FaceLibraryMaker maker(seed);
  SyntheticFaces library;
  const std::size_t known = faces - faces / 5;
  for (int person = 0; library.embeddings.size() < known; ++person) {
    const std::size_t size = std::min<std::size_t>(
        known - library.embeddings.size(), 2 + static_cast<std::size_t>(2000.0 / (person + 4)));
    const std::vector<float> identity = maker.identity();
    for (std::size_t k = 0; k < size; ++k) {
      library.embeddings.push_back(maker.face(identity));
      library.person.push_back(person);
    }
  }
  for (int s = 0; library.embeddings.size() < faces; ++s) {
    library.embeddings.push_back(maker.face(maker.identity()));
    library.person.push_back(-1 - s);
  }
  std::vector<std::size_t> order(library.person.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), maker.random());
  SyntheticFaces shuffled;
  for (std::size_t k : order) {
    shuffled.embeddings.push_back(std::move(library.embeddings[k]));
    shuffled.person.push_back(library.person[k]);
  }
  return shuffled;
}

inline double similarity(const std::vector<float>& a, const std::vector<float>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += double(a[i]) * b[i];
  return sum;
}

// Pairwise precision (of the pairs grouped together, the share that are one person) and
// recall (of one person's pairs, the share grouped together).
struct PairScores {
  double precision = 1;
  double recall = 1;
};

inline PairScores pair_scores(const std::vector<std::size_t>& group_of,
                              const std::vector<int>& person) {
  long together = 0, same = 0, both = 0;
  for (std::size_t i = 0; i < person.size(); ++i) {
    for (std::size_t j = i + 1; j < person.size(); ++j) {
      const bool grouped = group_of[i] == group_of[j];
      const bool one_person = person[i] == person[j];
      together += grouped;
      same += one_person;
      both += grouped && one_person;
    }
  }
  return {together ? double(both) / together : 1.0, same ? double(both) / same : 1.0};
}

// The figures the library was drawn to, over its known people's faces.
struct LibraryFigures {
  double same_lowest = 0, same_tenth = 0, same_median = 0;
  double different_highest = 0, different_share_from_035 = 0;
  std::size_t same_pairs = 0, different_pairs = 0;
  std::size_t nearest_same = 0, faces = 0;  // faces whose nearest other face is their person
};

inline LibraryFigures library_figures(const SyntheticFaces& library, int strangers_from = 1000) {
  std::vector<std::size_t> known;
  for (std::size_t i = 0; i < library.person.size(); ++i)
    if (library.person[i] < strangers_from) known.push_back(i);
  std::vector<double> same, different;
  for (std::size_t a = 0; a < known.size(); ++a) {
    for (std::size_t b = a + 1; b < known.size(); ++b) {
      const double s = similarity(library.embeddings[known[a]], library.embeddings[known[b]]);
      (library.person[known[a]] == library.person[known[b]] ? same : different).push_back(s);
    }
  }
  std::sort(same.begin(), same.end());
  std::sort(different.begin(), different.end());
  LibraryFigures figures;
  figures.same_pairs = same.size();
  figures.different_pairs = different.size();
  figures.same_lowest = same.front();
  figures.same_tenth = same[same.size() / 10];
  figures.same_median = same[same.size() / 2];
  figures.different_highest = different.back();
  figures.different_share_from_035 =
      double(different.end() - std::lower_bound(different.begin(), different.end(), 0.35)) /
      different.size();
  for (std::size_t i : known) {
    double best = -2;
    std::size_t nearest = i;
    for (std::size_t j = 0; j < library.embeddings.size(); ++j) {
      if (j == i) continue;
      const double s = similarity(library.embeddings[i], library.embeddings[j]);
      if (s > best) best = s, nearest = j;
    }
    figures.nearest_same += library.person[nearest] == library.person[i];
    ++figures.faces;
  }
  return figures;
}

}  // namespace sorvi::ai::testing
