// The people overview: grouping unnamed faces into people (average link, measured on
// embeddings drawn to a real recogniser's figures), and the tiles built from the
// catalogue: who gets one, which face stands for it, the order.

#include "core/ai/people_overview.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/json_codec.h"
#include "core/ai/alike_faces.h"
#include "core/ai/average_link.h"
#include "core/ai/face_grouping.h"
#include "core/ai/face_grouping_memory.h"
#include "core/ai/straightforward_faces.h"
#include "core/ai/synthetic_face_library.h"
#include "core/db/catalog_fixture.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/face_store.h"
#include "core/db/people_store.h"
#include "core/db/settings.h"
#include "testing/scratch_dir.h"

namespace sorvi::ai {
namespace {

using db::testing::photo;
using Groups = std::vector<std::size_t>;

// Files this process writes end at `bytes` while it lives (a disk that is full): a write
// past it fails instead of stopping the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &was_);
    signal_was_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = was_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &was_);
    std::signal(SIGXFSZ, signal_was_);
  }

 private:
  rlimit was_{};
  void (*signal_was_)(int) = nullptr;
};

// Unit vectors of two dimensions at the given angles (degrees): their similarity is the
// cosine of the angle between them.
std::vector<std::vector<float>> at_angles(std::initializer_list<double> degrees) {
  std::vector<std::vector<float>> faces;
  for (double d : degrees) {
    const double r = d * M_PI / 180;
    faces.push_back({static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r))});
  }
  return faces;
}

TEST(FaceGrouping, AFaceJoinsAGroupOnlyWhenCloseToTheGroupAsAWhole) {
  const std::vector<std::vector<float>> odd{{1, 0}, {}, {1, 0, 0}, {1, 0}, {}, {NAN, 0}, {1, 0, 0}};
  const struct {
    const char* name;
    std::vector<std::vector<float>> faces;
    Groups groups;
  } cases[] = {
      // A and B alike (cos 50 = 0.64), B and C alike, A and C not (cos 100 < 0): single
      // link chains all three; here C is alike to A and B together by only (0.64 - 0.17)
      // / 2 = 0.23 and stays alone.
      {"a chain is not one group", at_angles({0, 50, 100}), Groups{0, 0, 1}},
      // A is 0.57 alike to B, but B belongs to a group A is 0.495 alike to as a whole.
      {"a look-alike of one member stays out", at_angles({0, 55, 60, 62, 64}),
       Groups{0, 1, 1, 1, 1}},
      // Two tight groups whose nearest members are 0.56 alike, their whole groups 0.46.
      {"two people with a look-alike pair", at_angles({0, 3, 6, 62, 65, 68}),
       Groups{0, 0, 0, 1, 1, 1}},
      {"alone below the threshold", at_angles({0, 61}), Groups{0, 1}},
      {"together at it", at_angles({0, 60}), Groups{0, 0}},
      // Only embeddings of one length are compared; empty ones and those that are not
      // numbers throughout stay alone.
      {"lengths, empties, not numbers", odd, Groups{0, 1, 2, 0, 3, 4, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(group_faces(c.faces, 0.5f), c.groups);
  }
}

// The library of a real recogniser's figures: single link at the matching threshold
// chains people and strangers into a few mixed groups; average link at the grouping
// threshold keeps nearly every group one person and nearly every person in one group.
TEST(FaceGrouping, OnARealLibrarysFiguresGroupsArePeople) {
  const testing::SyntheticFaces library = testing::measured_library();
  const testing::LibraryFigures figures = testing::library_figures(library);
  ASSERT_EQ(library.embeddings.size(), 204u);
  EXPECT_EQ(figures.same_pairs, 320u);
  EXPECT_EQ(figures.different_pairs, 7306u);
  EXPECT_NEAR(figures.same_lowest, 0.36, 0.04);
  EXPECT_NEAR(figures.same_tenth, 0.51, 0.04);
  EXPECT_NEAR(figures.same_median, 0.72, 0.03);
  EXPECT_NEAR(figures.different_highest, 0.61, 0.05);
  EXPECT_NEAR(figures.different_share_from_035, 0.026, 0.005);
  EXPECT_GE(figures.nearest_same, 119u);

  const testing::PairScores chained =
      testing::pair_scores(testing::single_link_groups(library.embeddings, 0.35f), library.person);
  EXPECT_LT(chained.precision, 0.2);
  const testing::PairScores grouped =
      testing::pair_scores(group_faces(library.embeddings), library.person);
  EXPECT_GE(grouped.precision, 0.9);
  EXPECT_GE(grouped.recall, 0.9);
}

// Seven people, some of them look-alikes, each photographed a few times: seven groups,
// each all of one person.
TEST(FaceGrouping, SevenPeopleAreSevenPureGroups) {
  testing::FaceLibraryMaker maker(77);
  std::vector<std::vector<float>> faces;
  std::vector<int> person;
  for (int p = 0; p < 7; ++p) {
    const std::vector<float> identity = maker.identity();
    for (int k = 0; k < 4 + p % 3; ++k) {
      faces.push_back(maker.face(identity));
      person.push_back(p);
    }
  }
  const Groups groups = group_faces(faces);
  EXPECT_EQ(*std::max_element(groups.begin(), groups.end()) + 1, 7u);
  const testing::PairScores scores = testing::pair_scores(groups, person);
  EXPECT_EQ(scores.precision, 1.0);
  EXPECT_EQ(scores.recall, 1.0);
}

// Past the faces compared pair by pair, the faces met in the same random-projection
// buckets are compared: the groups are as good as when every pair is compared.
TEST(FaceGrouping, BucketsFindTheGroupsEveryPairWould) {
  const testing::SyntheticFaces library = testing::large_library(kComparedPairwiseUpTo + 500);
  std::vector<float> data;
  for (const std::vector<float>& e : library.embeddings) {
    data.insert(data.end(), e.begin(), e.end());
  }
  const EmbeddingRows rows{data.data(), library.embeddings.size(), testing::kFaceDimension};
  const float t = kFaceGroupingThreshold;
  const Groups bucketed = average_link_groups(rows, alike_faces(rows, t), t);
  const Groups pairwise = average_link_groups(rows, alike_faces(rows, t, true), t);
  EXPECT_EQ(bucketed, group_faces(library.embeddings));
  const testing::PairScores by_buckets = testing::pair_scores(bucketed, library.person);
  const testing::PairScores by_pairs = testing::pair_scores(pairwise, library.person);
  EXPECT_GE(by_pairs.precision, 0.9);
  EXPECT_GE(by_pairs.recall, 0.9);
  EXPECT_GE(by_buckets.precision, by_pairs.precision - 0.01);
  EXPECT_GE(by_buckets.recall, by_pairs.recall - 0.02);
}

// Embeddings held in half precision, as faces are stored, group as their floats do:
// pair by pair, through the buckets, with faces of another length or not a number
// among them, and once a vector of full precision turns the block to floats.
TEST(FaceGrouping, AHalfPrecisionBlockGroupsAsItsFloats) {
  struct Case {
    const char* name;
    std::size_t faces;
    bool others_between;
    bool one_full_vector;
  };
  for (const Case& c : {Case{"pair by pair", 400, false, false},
                        Case{"through the buckets", kComparedPairwiseUpTo + 500, false, false},
                        Case{"other lengths between", 400, true, false},
                        Case{"a full vector among them", 400, false, true}}) {
    SCOPED_TRACE(c.name);
    const testing::SyntheticFaces library = testing::large_library(c.faces);
    FaceEmbeddings block(FaceEmbeddings::Precision::half);
    std::vector<std::vector<float>> floats;
    for (std::size_t k = 0; k < library.embeddings.size(); ++k) {
      const std::vector<float>& e = library.embeddings[k];
      if (c.one_full_vector && k == c.faces / 2) {
        block.add(e);
        floats.push_back(e);
        continue;
      }
      std::vector<_Float16> halves(e.begin(), e.end());
      if (c.others_between && k % 7 == 3) {
        halves = k % 2 ? std::vector<_Float16>{1, 0}
                       : std::vector<_Float16>(e.size(), std::numeric_limits<_Float16>::quiet_NaN());
      }
      block.add(halves);
      floats.emplace_back(halves.begin(), halves.end());
    }
    EXPECT_EQ(block.precision(), c.one_full_vector ? FaceEmbeddings::Precision::full
                                                   : FaceEmbeddings::Precision::half);
    const Groups groups = group_faces(std::move(block)).value();
    EXPECT_EQ(groups, group_faces(floats));
    EXPECT_LT(*std::max_element(groups.begin(), groups.end()) + 1, c.faces / 2);
  }
}

// A block set aside (its values in a scratch file, their codes in memory) groups as the
// same block held in memory, on random libraries: pair by pair and through the buckets,
// in half and full precision, with faces of other lengths and not numbers between, a
// vector of floats among halves, and at thresholds that put many pairs of faces, and
// many groups, on the edge.
TEST(FaceGrouping, ASetAsideBlockGroupsAsOneHeldInMemory) {
  struct Case {
    const char* name;
    std::size_t faces;
    unsigned seed;
    float threshold;
    FaceEmbeddings::Precision precision;
    bool others_between = false;
    bool one_full_vector = false;
  };
  constexpr auto half = FaceEmbeddings::Precision::half;
  constexpr auto full = FaceEmbeddings::Precision::full;
  const std::size_t many = kComparedPairwiseUpTo + 700;
  for (const Case& c : {Case{"pair by pair", 600, 3, kFaceGroupingThreshold, half},
                        Case{"through the buckets", many, 7, kFaceGroupingThreshold, half},
                        Case{"another library", many, 21, kFaceGroupingThreshold, half},
                        Case{"in full precision", many, 5, kFaceGroupingThreshold, full},
                        Case{"look-alikes let in", many, 9, 0.4f, half},
                        Case{"people split", many, 13, 0.6f, half},
                        Case{"other lengths between", many, 17, kFaceGroupingThreshold, half, true},
                        Case{"a full vector among halves", many, 19, kFaceGroupingThreshold, half,
                             false, true}}) {
    SCOPED_TRACE(c.name);
    const testing::SyntheticFaces library = testing::large_library(c.faces, c.seed);
    FaceEmbeddings held(c.precision);
    FaceEmbeddings set_aside =
        FaceEmbeddings::set_aside(c.precision, std::filesystem::temp_directory_path());
    ASSERT_TRUE(set_aside.is_set_aside());
    for (std::size_t k = 0; k < library.embeddings.size(); ++k) {
      const std::vector<float>& e = library.embeddings[k];
      if (c.one_full_vector && k == c.faces / 2) {
        held.add(e);
        set_aside.add(e);
        continue;
      }
      std::vector<_Float16> halves(e.begin(), e.end());
      if (c.others_between && k % 7 == 3) {
        // Short faces, a few hundred of them compared pair by pair, and faces that are
        // not numbers.
        halves = k % 2 ? std::vector<_Float16>{_Float16(std::cos(k * 0.1)), _Float16(std::sin(k * 0.1))}
                       : std::vector<_Float16>(e.size(), std::numeric_limits<_Float16>::quiet_NaN());
      }
      held.add(halves);
      set_aside.add(halves);
    }
    const Groups expected = group_faces(std::move(held), c.threshold).value();
    const Result<Groups> groups = group_faces(std::move(set_aside), c.threshold);
    ASSERT_TRUE(groups) << groups.error().full_text();
    EXPECT_EQ(*groups, expected);
    const std::size_t group_count = *std::max_element(expected.begin(), expected.end()) + 1;
    EXPECT_LT(group_count, c.faces * 3 / 4);
  }
}

// Where no scratch file can be made, a block meant to be set aside holds its faces in
// memory and groups them all the same.
TEST(FaceGrouping, WithoutAScratchFileFacesAreGroupedInMemory) {
  FaceEmbeddings block = FaceEmbeddings::set_aside(
      FaceEmbeddings::Precision::half, std::filesystem::temp_directory_path() / "no-such-folder");
  EXPECT_FALSE(block.is_set_aside());
  const std::vector<std::vector<float>> faces = at_angles({0, 10, 90, 95, 40});
  for (const std::vector<float>& e : faces) block.add(std::vector<_Float16>(e.begin(), e.end()));
  EXPECT_EQ(group_faces(std::move(block)).value(), group_faces(faces));
}

// A scratch file that cannot take the faces (the disk full) fails the grouping with its
// own code; it never gives groups made from part of the faces.
TEST(FaceGrouping, AScratchFileThatFailsFailsTheGrouping) {
  const testing::SyntheticFaces library = testing::large_library(kComparedPairwiseUpTo + 300);
  FaceEmbeddings block = FaceEmbeddings::set_aside(FaceEmbeddings::Precision::half,
                                                   std::filesystem::temp_directory_path());
  ASSERT_TRUE(block.is_set_aside());
  Result<Groups> groups = Groups{};
  {
    const FileSizeLimit full(256 * 1024);
    for (const std::vector<float>& e : library.embeddings) {
      block.add(std::vector<_Float16>(e.begin(), e.end()));
    }
    groups = group_faces(std::move(block));
  }
  ASSERT_FALSE(groups);
  EXPECT_EQ(groups.error().code(), kScratchFileFailure);
}

// The groups of `faces` (places in `groups`), numbered in the order of their first face.
Groups numbered_among(const Groups& groups, const std::vector<std::size_t>& faces) {
  std::map<std::size_t, std::size_t> numbers;
  Groups out;
  for (std::size_t f : faces) out.push_back(numbers.try_emplace(groups[f], numbers.size()).first->second);
  return out;
}

// The merges over the rows of `faces` alone, every one of them kept: the reference the
// grouping, which lets the faces alike to none go first, must match.
Groups merged_over(const std::vector<std::vector<float>>& all, const std::vector<std::size_t>& faces) {
  std::vector<float> data;
  for (std::size_t f : faces) data.insert(data.end(), all[f].begin(), all[f].end());
  const EmbeddingRows rows{data.data(), faces.size(), all[faces.front()].size()};
  const float t = kFaceGroupingThreshold;
  return average_link_groups(rows, alike_faces(rows, t), t);
}

// Faces alike to no other are let go of before the merges: the groups stay those the
// merges make over every face, pair by pair and through the buckets, in half and in full
// precision, held in memory or set aside, with faces of another length between.
TEST(FaceGrouping, LettingLoneFacesGoChangesNoGroup) {
  std::mt19937 random(11);
  std::normal_distribution<float> normal;
  for (const std::size_t count : {std::size_t{400}, kComparedPairwiseUpTo + 500}) {
    for (const auto& [half, aside] : {std::pair{true, false}, std::pair{false, false},
                                      std::pair{true, true}, std::pair{false, true}}) {
      SCOPED_TRACE(fmt::format("{} faces, {}{}", count, half ? "half" : "full",
                               aside ? ", set aside" : ""));
      const testing::SyntheticFaces library = testing::large_library(count);
      const FaceEmbeddings::Precision precision =
          half ? FaceEmbeddings::Precision::half : FaceEmbeddings::Precision::full;
      FaceEmbeddings block =
          aside ? FaceEmbeddings::set_aside(precision, std::filesystem::temp_directory_path())
                : FaceEmbeddings(precision);
      EXPECT_EQ(block.is_set_aside(), aside);
      std::vector<std::vector<float>> floats;
      std::vector<std::size_t> long_faces, short_faces;
      for (std::size_t k = 0; k < count; ++k) {
        std::vector<float> e = library.embeddings[k];
        if (k % 3 == 1) {
          // A random direction: alike to none.
          float norm = 0;
          for (float& x : e) {
            x = normal(random);
            norm += x * x;
          }
          for (float& x : e) x /= std::sqrt(norm);
        }
        if (k % 11 == 5) {
          const float angle = static_cast<float>(k % 4) * 0.4f;
          e = {std::cos(angle), std::sin(angle)};
        }
        (e.size() == 2 ? short_faces : long_faces).push_back(k);
        if (half) {
          const std::vector<_Float16> halves(e.begin(), e.end());
          block.add(halves);
          e.assign(halves.begin(), halves.end());
        } else {
          block.add(e);
        }
        floats.push_back(std::move(e));
      }
      const Groups groups = group_faces(std::move(block)).value();
      const Groups long_groups = merged_over(floats, long_faces);
      EXPECT_EQ(numbered_among(groups, long_faces), long_groups);
      EXPECT_EQ(numbered_among(groups, short_faces), merged_over(floats, short_faces));
      std::set<std::size_t> long_numbers, short_numbers;
      for (std::size_t f : long_faces) long_numbers.insert(groups[f]);
      for (std::size_t f : short_faces) short_numbers.insert(groups[f]);
      for (std::size_t n : short_numbers) EXPECT_FALSE(long_numbers.contains(n));
      // A third of the faces stood alone, many others were grouped.
      EXPECT_GT(long_numbers.size(), count / 4);
      EXPECT_LT(long_numbers.size(), long_faces.size() * 3 / 4);
    }
  }
}

TEST(FaceGroupingMemory, KeepsTheGroupsWhileFacesOnlyLeaveThem) {
  FaceGroupingMemory memory;
  const auto face = [](std::int64_t id, std::uint64_t print = 1) {
    return FaceGroupingMemory::Face{id, print};
  };
  // The embeddings, decoded only when the faces are grouped afresh: a library's take a
  // few hundred MB.
  int decoded = 0;
  const auto embeddings_of = [&decoded](std::vector<std::vector<float>> faces) {
    return [&decoded, faces = std::move(faces)] {
      ++decoded;
      return FaceEmbeddings(faces);
    };
  };
  // Two groups; the fifth face joins the first.
  std::vector<std::vector<float>> faces = at_angles({0, 10, 90, 95, 40});
  std::vector<FaceGroupingMemory::Face> ids{face(1), face(2), face(3), face(4), face(5)};
  const Groups first = memory.groups(ids, embeddings_of(faces)).value();
  EXPECT_EQ(first, group_faces(faces));
  EXPECT_EQ(memory.groups(ids, embeddings_of(faces)).value(), first);
  // Faces 1 and 3 named: the rest keep their groups, renumbered.
  const std::vector<std::vector<float>> left = at_angles({10, 95, 40});
  ASSERT_EQ(first, (Groups{0, 0, 1, 1, 0}));
  EXPECT_EQ(memory.groups({face(2), face(4), face(5)}, embeddings_of(left)).value(), (Groups{0, 1, 0}));
  EXPECT_EQ(decoded, 1);
  // A face found again with another embedding, or a new face: grouped afresh.
  const std::vector<std::vector<float>> moved = at_angles({10, 95, 97});
  EXPECT_EQ(memory.groups({face(2), face(4), face(5, 2)}, embeddings_of(moved)).value(), (Groups{0, 1, 1}));
  const std::vector<std::vector<float>> added = at_angles({10, 95, 97, 12});
  EXPECT_EQ(memory.groups({face(2), face(4), face(5, 2), face(6)}, embeddings_of(added)).value(), (Groups{0, 1, 1, 0}));
  EXPECT_EQ(decoded, 3);
}

// The wall shown while faces are grouped again answers from the groups kept before,
// without waiting for the grouping under way; none before a first grouping.
TEST(FaceGroupingMemory, TheKeptPartAnswersWhileAGroupingIsUnderWay) {
  FaceGroupingMemory memory;
  using Face = FaceGroupingMemory::Face;
  const std::vector<Face> first{{1, 1}, {2, 1}, {3, 1}};
  EXPECT_FALSE(memory.kept_part(first));
  const std::vector<std::vector<float>> angles = at_angles({0, 5, 90});
  ASSERT_EQ(memory.groups(first, [&] { return FaceEmbeddings(angles); }).value(),
            (Groups{0, 0, 1}));

  // Face 1 named, face 3 found again with another embedding, face 4 found.
  const std::vector<Face> now{{2, 1}, {3, 2}, {4, 1}};
  std::promise<void> reading;
  std::promise<void> release;
  std::jthread grouping([&] {
    const std::vector<std::vector<float>> changed = at_angles({5, 3, 92});
    (void)memory.groups(now, [&] {
      reading.set_value();
      release.get_future().wait();
      return FaceEmbeddings(changed);
    });
  });
  reading.get_future().wait();
  std::future<std::optional<FaceGroupingMemory::StillGrouped>> asked =
      std::async(std::launch::async, [&] { return memory.kept_part(now); });
  // Answered while the grouping still waits; a wait for it would end only once released.
  const bool answered_meanwhile =
      asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  release.set_value();
  EXPECT_TRUE(answered_meanwhile);
  const std::optional<FaceGroupingMemory::StillGrouped> shown = asked.get();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->at, (std::vector<std::size_t>{0}));
  EXPECT_EQ(shown->group_of, (std::vector<std::size_t>{0}));
}

// A grouping that fails (here a panic while the embeddings are read) leaves the next
// one free to run.
TEST(FaceGroupingMemory, AFailedGroupingLetsTheNextOneRun) {
  FaceGroupingMemory memory;
  const std::vector<FaceGroupingMemory::Face> ids{{1, 1}, {2, 1}};
  EXPECT_THROW(memory.groups(ids, []() -> FaceEmbeddings { throw std::runtime_error("read"); }),
               std::runtime_error);
  const std::vector<std::vector<float>> faces = at_angles({0, 5});
  EXPECT_EQ(memory.groups(ids, [&] { return FaceEmbeddings(faces); }).value(), (Groups{0, 0}));
}

// The program stops once its groups are on disk and starts again, and again: each new
// memory answers as a memory that never stopped would (the same faces: the kept groups;
// faces only gone: the kept groups less them), taking the file without grouping; anything
// else, and a file not whole or not its own, is grouped afresh and written again.
TEST(FaceGroupingMemory, AnswersAfterAStartAsBeforeIt) {
  using Angles = std::map<std::int64_t, double>;  // face id -> degrees
  const auto faces_of = [](const Angles& angles) {
    std::vector<FaceGroupingMemory::Face> faces;
    for (const auto& [id, degrees] : angles) {
      faces.push_back({id, std::bit_cast<std::uint64_t>(degrees)});
    }
    return faces;
  };
  const auto vectors_of = [](const Angles& angles) {
    std::vector<std::vector<float>> vectors;
    for (const auto& [id, degrees] : angles) {
      vectors.push_back({static_cast<float>(std::cos(degrees * M_PI / 180)),
                         static_cast<float>(std::sin(degrees * M_PI / 180))});
    }
    return vectors;
  };
  // Face 2 holds 1 and 3 together: they are alike only through it (cos 70 < 0.5).
  const Angles before{{1, 0}, {2, 35}, {3, 70}, {4, 180}, {5, 185}};
  ASSERT_EQ(group_faces(vectors_of(before)), (Groups{0, 0, 0, 1, 1}));
  const auto cut_short = [](const std::filesystem::path& file) {
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
  };
  const auto other_format = [](const std::filesystem::path& file) {
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(8);
    bytes.put('\x7f');
  };
  const struct Case {
    const char* name;
    Angles after;
    Groups groups;
    bool grouped;  // afresh, its embeddings asked for
    std::function<void(const std::filesystem::path&)> damage = [](const std::filesystem::path&) {};
    std::string program = "build-1";
    std::string catalogue = "catalogue-1";
  } cases[] = {
      {"the same faces", before, {0, 0, 0, 1, 1}, false},
      // Grouped afresh, 1 and 3 would part.
      {"the face between two named", {{1, 0}, {3, 70}, {4, 180}, {5, 185}}, {0, 0, 1, 1}, false},
      {"a face deleted", {{1, 0}, {2, 35}, {3, 70}, {5, 185}}, {0, 0, 0, 1}, false},
      {"a face added", {{1, 0}, {2, 35}, {3, 70}, {4, 180}, {5, 185}, {6, 178}},
       {0, 0, 0, 1, 1, 1}, true},
      {"a face found again with another embedding", {{1, 0}, {2, 35}, {3, 182}, {4, 180}, {5, 185}},
       {0, 0, 1, 1, 1}, true},
      {"a face gone and another added", {{1, 0}, {3, 70}, {4, 180}, {5, 185}, {6, 40}},
       {0, 0, 1, 1, 0}, true},
      {"the file cut short", before, {0, 0, 0, 1, 1}, true, cut_short},
      {"the file of another format", before, {0, 0, 0, 1, 1}, true, other_format},
      {"the file gone", before, {0, 0, 0, 1, 1}, true,
       [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
      {"another build", before, {0, 0, 0, 1, 1}, true, {}, "build-2"},
      {"another catalogue in its place", before, {0, 0, 0, 1, 1}, true, {}, "build-1",
       "catalogue-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sorvi::testing::ScratchDir dir;
    const std::filesystem::path file = dir / "face-groups.kept";
    int decoded = 0;
    const auto embeddings_of = [&](const Angles& angles) {
      return [&decoded, vectors = vectors_of(angles)] {
        ++decoded;
        return FaceEmbeddings(vectors);
      };
    };
    const auto start = [&](std::string program, std::string catalogue) {
      auto memory = std::make_unique<FaceGroupingMemory>(FaceGroupsOnDisk{file, program});
      memory->take_kept_file([catalogue] { return std::optional<std::string>(catalogue); });
      return memory;
    };
    // The model: the program, had it never stopped.
    FaceGroupingMemory running;
    const auto answer = [&](FaceGroupingMemory& memory, int& grouped, const Angles& angles) {
      const int was = decoded;
      Groups groups = memory.groups(faces_of(angles), embeddings_of(angles)).value();
      grouped = decoded - was;
      return groups;
    };
    int grouped = 0;
    int running_grouped = 0;
    {
      auto first = start("build-1", "catalogue-1");
      ASSERT_EQ(answer(*first, grouped, before), (Groups{0, 0, 0, 1, 1}));
      ASSERT_EQ(answer(running, running_grouped, before), (Groups{0, 0, 0, 1, 1}));
      // The program ends: what waits is written.
    }
    if (c.damage) c.damage(file);
    // Started again with the faces changed, then again with them the same, then once
    // more with the faces as at first (a named face unnamed, a hidden one shown again).
    const Angles* const faces_at_start[] = {&c.after, &c.after, &before};
    for (std::size_t k = 0; k < std::size(faces_at_start); ++k) {
      SCOPED_TRACE(k);
      auto started = start(c.program, c.catalogue);
      const Groups groups = answer(*started, grouped, *faces_at_start[k]);
      EXPECT_EQ(groups, answer(running, running_grouped, *faces_at_start[k]));
      if (k > 0) {
        EXPECT_EQ(grouped, running_grouped);
        continue;
      }
      // Right after the change: the file's groups, or afresh where it is not taken.
      EXPECT_EQ(groups, c.groups);
      EXPECT_EQ(grouped, c.grouped ? 1 : 0);
      if (c.grouped) {
        EXPECT_EQ(c.groups, group_faces(vectors_of(c.after)));
      }
    }
  }
}

// A catalogue that cannot tell which it is keeps no file: its groups could not be told
// from another's. One that cannot be asked is asked again at the next overview.
TEST(FaceGroupingMemory, KeepsNoFileForACatalogueItCannotName) {
  sorvi::testing::ScratchDir dir;
  const std::filesystem::path file = dir / "face-groups.kept";
  const std::vector<FaceGroupingMemory::Face> faces{{1, 1}, {2, 2}};
  const std::vector<std::vector<float>> vectors = at_angles({0, 5});
  FaceGroupingMemory nameless(FaceGroupsOnDisk{file, "build-1"});
  nameless.take_kept_file([] { return std::optional<std::string>(); });
  EXPECT_EQ(nameless.groups(faces, [&] { return FaceEmbeddings(vectors); }).value(), (Groups{0, 0}));
  nameless.wait_for_writes();
  EXPECT_FALSE(std::filesystem::exists(file));

  FaceGroupingMemory unasked(FaceGroupsOnDisk{file, "build-1"});
  int asked = 0;
  const auto identity = [&]() -> Result<std::optional<std::string>> {
    if (++asked == 1) return fail("database is locked");
    return std::optional<std::string>("catalogue-1");
  };
  unasked.take_kept_file(identity);
  unasked.take_kept_file(identity);
  unasked.take_kept_file(identity);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(unasked.groups(faces, [&] { return FaceEmbeddings(vectors); }).value(), (Groups{0, 0}));
  unasked.wait_for_writes();
  EXPECT_TRUE(std::filesystem::exists(file));
}

class PeopleOverview : public db::testing::CatalogTest {
 protected:
  std::int64_t person(const std::string& name) { return *db::insert_person(db_, name); }

  std::int64_t face(std::int64_t media, std::string_view bbox, std::vector<float> embedding,
                    std::optional<std::int64_t> person = std::nullopt, bool preview = true) {
    Result<std::int64_t> id = db::insert_face_instance(
        db_, media, bbox, db::encode_embedding(embedding), person, std::nullopt, std::nullopt);
    EXPECT_TRUE(id) << id.error().full_text();
    if (preview) {
      EXPECT_TRUE(db::set_face_preview_path(db_, *id, fmt::format("/previews/{}.jpg", *id)));
    }
    return *id;
  }

  std::vector<TrombinoscopeRow> build(std::optional<std::int64_t> limit = std::nullopt) {
    Result<std::vector<TrombinoscopeRow>> rows = build_trombinoscope(db_, limit);
    EXPECT_TRUE(rows) << rows.error().full_text();
    return rows.value_or(std::vector<TrombinoscopeRow>{});
  }

  // The library's faces stored in half precision, three to a photo, with the floats
  // they read back as.
  struct StoredFaces {
    std::vector<std::int64_t> ids;
    std::vector<std::vector<float>> floats;
  };
  StoredFaces store_half_faces(const testing::SyntheticFaces& library) {
    StoredFaces stored;
    sql("BEGIN");
    for (std::size_t k = 0; k < library.embeddings.size(); ++k) {
      const std::int64_t media = add(photo(fmt::format("/photos/{}.jpg", k / 3)));
      const std::string blob = db::encode_half_embedding(library.embeddings[k]);
      stored.floats.push_back(*db::decode_embedding(blob));
      Result<std::int64_t> id = db::insert_face_instance(db_, media, "[0,0,10,10]", blob,
                                                         std::nullopt, std::nullopt, std::nullopt);
      EXPECT_TRUE(id) << id.error().full_text();
      stored.ids.push_back(id.value_or(0));
    }
    sql("COMMIT");
    return stored;
  }

  // The first `limit` faces' ids, a set per group the plain grouping of their floats makes.
  static std::set<std::vector<std::int64_t>> groups_of(const StoredFaces& faces, std::size_t limit) {
    const Groups groups = group_faces(std::span(faces.floats).first(limit));
    std::vector<std::vector<std::int64_t>> members(*std::max_element(groups.begin(), groups.end()) + 1);
    for (std::size_t k = 0; k < limit; ++k) members[groups[k]].push_back(faces.ids[k]);
    return {members.begin(), members.end()};
  }
};

TEST_F(PeopleOverview, NamedTilesShowTheCoverFaceOrTheLargestFace) {
  MediaItem first = photo("/photos/1.jpg");
  first.thumbnail_path = "/thumbs/1.jpg";
  first.width = 640;
  first.height = 480;
  const std::int64_t m1 = add(first);
  const std::int64_t m2 = add(photo("/photos/2.jpg"));
  const std::int64_t m3 = add(photo("/photos/3.jpg"));
  const std::int64_t ann = person("ann"), bob = person("Bob"), cy = person("Cy"),
                     dee = person("Dee");
  // Ann: a small face in her cover item beats the larger one elsewhere.
  face(m2, "[0,0,90,90]", {1}, ann);
  const std::int64_t ann_cover_face = face(m1, "[10,20,30,40]", {1}, ann);
  ASSERT_TRUE(db::set_person_cover(db_, ann, m1));
  ASSERT_TRUE(db::set_person_social_category(db_, ann, "family"));
  // Bob: his cover shows him not, so his largest face stands for him.
  face(m1, "[0,0,10,10]", {1}, bob);
  const std::int64_t bob_largest = face(m3, "[0,0,20,20]", {1}, bob);
  ASSERT_TRUE(db::set_person_cover(db_, bob, m2));
  // Cy: only a manual link, no face: no tile. Dee: nothing at all: no tile.
  ASSERT_TRUE(db::add_media_person_link(db_, m3, cy));
  (void)dee;

  const std::vector<TrombinoscopeRow> rows = build();
  ASSERT_EQ(rows.size(), 2u);
  const TrombinoscopeRow& a = rows[0];
  EXPECT_EQ(a.row_kind, "named");
  EXPECT_EQ(a.person_id, ann);
  EXPECT_EQ(a.display_name, "ann");
  EXPECT_EQ(a.face_count, 2);
  EXPECT_EQ(a.representative_face_id, ann_cover_face);
  EXPECT_EQ(a.media_item_id, m1);
  EXPECT_EQ(a.bbox, (std::vector<float>{10, 20, 30, 40}));
  EXPECT_EQ(a.face_preview_path, fmt::format("/previews/{}.jpg", ann_cover_face));
  EXPECT_EQ(
      to_json_text(a),
      fmt::format(R"({{"rowKind":"named","personId":{},"displayName":"ann","faceCount":2,)"
                  R"("representativeFaceId":{},"mediaItemId":{},"filePath":"/photos/1.jpg",)"
                  R"("thumbnailPath":"/thumbs/1.jpg","mediaType":"photo","width":640,"height":480,)"
                  R"("bbox":[10.0,20.0,30.0,40.0],"faceInstanceIds":[],)"
                  R"("facePreviewPath":"/previews/{}.jpg","socialCategory":"family"}})",
                  ann, ann_cover_face, m1, ann_cover_face));
  EXPECT_EQ(rows[1].person_id, bob);
  EXPECT_EQ(rows[1].representative_face_id, bob_largest);
  EXPECT_EQ(rows[1].media_item_id, m3);
  EXPECT_EQ(to_json_text(rows[1]).find("socialCategory"), std::string::npos);
}

// Which face stands for a person, over boxes that tie, that hold no area, that do not
// parse, faces not shown and items gone: each pick is the one the tiles always made,
// folded over the person's faces in id order (areas within 1e-6 equal, then the lower
// id), from the cover item first.
TEST_F(PeopleOverview, NamedTilesPickTheSameFaceWhateverTheBoxes) {
  enum class Item { own, other, gone };
  struct Face {
    std::string_view box;
    Item item = Item::own;
    int outside_picture = 0;
  };
  struct Case {
    const char* name;
    std::vector<Face> faces;
    std::optional<Item> cover;
    std::optional<std::size_t> shown;  // the face that stands for the person; none: no tile
    std::vector<float> bbox;
  };
  const Case cases[] = {
      {"equal boxes: the lower id", {{"[0,0,10,10]"}, {"[5,5,10,10]"}}, {}, 0, {0, 0, 10, 10}},
      {"a larger box wins though its id is higher",
       {{"[0,0,10,10]"}, {"[0,0,10,11]", Item::other}}, {}, 1, {0, 0, 10, 11}},
      // 9e-7, 0, 1.8e-6: each within 1e-6 of the first, the third not of the second.
      {"ties within 1e-6 are folded in id order",
       {{"[0,0,0.0009,0.001]"}, {"[0,0,0,0]"}, {"[0,0,0.0018,0.001]"}}, {}, 0,
       {0, 0, 0.0009f, 0.001f}},
      {"areas are of 32-bit floats", {{"[0,0,16777216,1]"}, {"[0,0,16777217,1]"}}, {}, 0,
       {0, 0, 16777216, 1}},
      {"the same numbers written otherwise tie",
       {{" [ 0 , 0 , 2e0 , 3E+0 ] "}, {"[0,0,6,1]"}, {"[0.0,-0,1.5e1,0.4]"}}, {}, 0,
       {0, 0, 2, 3}},
      {"missing and malformed boxes hold no area",
       {{""}, {"null"}, {"not a box"}, {"[1,2,3]"}, {R"([0,0,"9",9])"}, {"[0,0,-5,5]"},
        {"[0,0,1e999,1]"}, {"[0,0,9,9"}, {"[0,0,9,9] x"}, {"[0,0,9,9,]"}, {"[0,0,09,9]"},
        {R"({"w":9,"h":9})"}, {"[0,0,[9],9]"}, {"[0,0,NaN,9]"}, {"[0,0,0.5,0.5,7]"}},
       {}, 14, {0, 0, 0.5f, 0.5f, 7}},
      {"only malformed boxes: the lowest id, its box as it parses",
       {{"[1,2,3]"}, {"nope"}, {"[0,0,-5,5]"}}, {}, 0, {1, 2, 3}},
      {"faces outside their picture are passed over",
       {{"[0,0,50,50]", Item::own, 1}, {"[0,0,50,50]", Item::own, 2}, {"[0,0,5,5]", Item::other}},
       {}, 2, {0, 0, 5, 5}},
      {"the largest face's item gone: no tile",
       {{"[0,0,5,5]"}, {"[0,0,50,50]", Item::gone}}, {}, std::nullopt, {}},
      {"the cover's largest face beats a larger one elsewhere",
       {{"[0,0,90,90]"}, {"[0,0,1,1]", Item::other}, {"[0,0,2,2]", Item::other}}, Item::other, 2,
       {0, 0, 2, 2}},
      {"equal boxes in the cover: the lower id",
       {{"[0,0,3,3]", Item::other}, {"[0,0,90,90]"}, {"[1,1,3,3]", Item::other}}, Item::other, 0,
       {0, 0, 3, 3}},
      {"a cover whose item is gone: the largest anywhere",
       {{"[0,0,1,1]", Item::gone}, {"[0,0,3,3]"}}, Item::gone, 1, {0, 0, 3, 3}},
      {"a cover that shows them only outside the picture: the largest anywhere",
       {{"[0,0,9,9]", Item::other, 1}, {"[0,0,3,3]"}}, Item::other, 1, {0, 0, 3, 3}},
  };
  struct Made {
    std::int64_t person;
    std::vector<std::int64_t> faces;
    std::map<Item, std::int64_t> items;
  };
  std::vector<Made> made;
  std::vector<std::int64_t> gone;
  for (const Case& c : cases) {
    Made m{person(c.name), {}, {}};
    for (Item item : {Item::own, Item::other, Item::gone}) {
      m.items[item] = add(photo(fmt::format("/photos/{}/{}.jpg", m.person, static_cast<int>(item))));
    }
    gone.push_back(m.items[Item::gone]);
    for (const Face& f : c.faces) {
      m.faces.push_back(face(m.items[f.item], f.box, {1}, m.person));
      if (f.outside_picture != 0) {
        sql(fmt::format("UPDATE face_instances SET outside_picture = {} WHERE id = {}",
                        f.outside_picture, m.faces.back()));
      }
    }
    if (c.cover) {
      ASSERT_TRUE(db::set_person_cover(db_, m.person, m.items[*c.cover]));
    }
    made.push_back(std::move(m));
  }
  for (std::int64_t item : gone) {
    sql(fmt::format(
        "PRAGMA foreign_keys = OFF; DELETE FROM media_items WHERE id = {}; PRAGMA foreign_keys = ON",
        item));
  }

  const std::vector<TrombinoscopeRow> rows = build();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const auto row = std::ranges::find(rows, std::optional(made[k].person), &TrombinoscopeRow::person_id);
    if (!c.shown) {
      EXPECT_EQ(row, rows.end());
      continue;
    }
    ASSERT_NE(row, rows.end());
    const std::int64_t face_id = made[k].faces[*c.shown];
    EXPECT_EQ(row->representative_face_id, face_id);
    EXPECT_EQ(row->media_item_id, made[k].items[c.faces[*c.shown].item]);
    EXPECT_EQ(row->bbox, c.bbox);
    EXPECT_EQ(row->face_preview_path, fmt::format("/previews/{}.jpg", face_id));
  }
}

TEST_F(PeopleOverview, UnnamedGroupsTheirRepresentativesAndTheOrder) {
  const std::int64_t m = add(photo("/photos/1.jpg"));
  // Group X: equal areas; the one with a preview stands for it, though its id is higher.
  const std::int64_t x1 = face(m, "[0,0,10,10]", {1, 0}, std::nullopt, false);
  const std::int64_t x2 = face(m, "[5,5,10,10]", {1, 0});
  // Group Y: the larger box wins whatever the previews.
  const std::int64_t y1 = face(m, "[0,0,10,10]", {0, 1});
  const std::int64_t y2 = face(m, "[0,0,10,10.5]", {0, 1}, std::nullopt, false);
  const std::int64_t y3 = face(m, "not a box", {0, 1});
  // A face whose item is gone, alone in its group: no tile.
  const std::int64_t lone_item = add(photo("/photos/gone.jpg"));
  face(lone_item, "[0,0,1,1]", {-1, 0});
  // An undecodable embedding is left out of every group.
  sql(
      fmt::format("INSERT INTO face_instances (media_item_id, bbox_json, embedding) VALUES ({}, "
                  "'[0,0,50,50]', x'01')",
                  m));
  // A named person with two items ties with group X's two faces.
  const std::int64_t zed = person("Zed");
  const std::int64_t zed_face = face(m, "[1,1,2,2]", {1}, zed);
  ASSERT_TRUE(db::add_media_person_link(db_, add(photo("/photos/2.jpg")), zed));
  sql(fmt::format(
      "PRAGMA foreign_keys = OFF; DELETE FROM media_items WHERE id = {}; PRAGMA foreign_keys = ON",
      lone_item));

  const std::vector<TrombinoscopeRow> rows = build();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].row_kind, "unnamed_cluster");
  EXPECT_EQ(rows[0].face_count, 3);
  EXPECT_EQ(rows[0].representative_face_id, y2);
  EXPECT_EQ(rows[0].face_instance_ids, (std::vector<std::int64_t>{y1, y2, y3}));
  EXPECT_FALSE(rows[0].person_id);
  EXPECT_FALSE(rows[0].display_name);
  // faceCount 2 both: the lower representative id first.
  ASSERT_LT(x2, zed_face);
  EXPECT_EQ(rows[1].representative_face_id, x2);
  EXPECT_EQ(rows[1].face_instance_ids, (std::vector<std::int64_t>{x1, x2}));
  EXPECT_EQ(rows[2].representative_face_id, zed_face);
  EXPECT_EQ(rows[2].face_count, 2);
  EXPECT_EQ(to_json_text(rows[0]).find("socialCategory"), std::string::npos);
}

TEST_F(PeopleOverview, EveryFaceIsGroupedUnlessALimitIsGiven) {
  const std::int64_t m = add(photo("/photos/1.jpg"));
  std::vector<std::int64_t> ids;
  for (int k = 0; k < 25; ++k) ids.push_back(face(m, "[0,0,1,1]", {1, 0}));
  std::vector<TrombinoscopeRow> rows = build(10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].face_instance_ids, std::vector<std::int64_t>(ids.begin(), ids.begin() + 10));
  EXPECT_EQ(rows[0].representative_face_id, ids[0]);
  rows = build(std::nullopt);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].face_instance_ids, ids);
}

// Faces stored in half precision, read a page at a time and, being more than are compared
// pair by pair, set aside as read: the tiles hold the groups the faces' floats make, held
// in memory, over every page and up to a limit that ends inside a page.
TEST_F(PeopleOverview, StoredHalfFacesTileAsTheirFloatsGroup) {
  const StoredFaces faces = store_half_faces(testing::large_library(4096 + 300, 3));
  ASSERT_FALSE(HasFailure());
  for (const std::size_t limit : {faces.ids.size(), std::size_t{4100}}) {
    SCOPED_TRACE(limit);
    const std::set<std::vector<std::int64_t>> expected = groups_of(faces, limit);
    std::set<std::vector<std::int64_t>> tiles;
    for (const TrombinoscopeRow& row : build(static_cast<std::int64_t>(limit))) {
      tiles.insert(row.face_instance_ids);
    }
    EXPECT_EQ(tiles, expected);
    EXPECT_LT(tiles.size(), limit / 2);
  }
}

// After a start, the overview asks which catalogue it reads and takes the groups kept on
// disk: with the faces as they were, every tile comes from one read of them, and no
// vector is read; with a face found again since with another embedding (under a limit
// too), the vectors are read and the faces grouped afresh. Each time the tiles are those
// of an overview without a memory, in the same order.
TEST_F(PeopleOverview, TheFirstOverviewAfterAStartTakesTheKeptGroups) {
  const StoredFaces faces = store_half_faces(testing::large_library(kComparedPairwiseUpTo + 300, 9));
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(db::set_face_person(db_, faces.ids[7], person("Ann"), std::nullopt));
  // Among the faces read, one whose bytes hold no vector: it is in no group.
  sql(fmt::format("UPDATE face_instances SET embedding = x'01' WHERE id = {}", faces.ids[5]));
  sorvi::testing::ScratchDir dir;
  const FaceGroupsOnDisk on_disk{dir / "face-groups.kept", "build-1"};
  const auto embedding_from = [&](std::size_t to, std::size_t from) {
    ASSERT_TRUE(db_.lock()->execute("UPDATE face_instances SET embedding = ?1 WHERE id = ?2",
                                    db::Blob{db::encode_half_embedding(faces.floats[from])},
                                    faces.ids[to]));
  };
  const struct Step {
    const char* name;
    std::function<void()> meanwhile;  // before the start
    std::optional<std::int64_t> limit;
    int reads;  // the identity's, then the faces' (and the tiles' when grouped afresh)
  } steps[] = {
      {"the first start", [] {}, std::nullopt, 3},
      {"nothing changed", [] {}, std::nullopt, 2},
      {"a face found again with another embedding", [&] { embedding_from(10, 500); }, std::nullopt, 3},
      {"nothing changed since", [] {}, std::nullopt, 2},
      {"under a limit, a face within it changed", [&] { embedding_from(20, 900); }, 3100, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.meanwhile();
    const Result<std::vector<TrombinoscopeRow>> fresh = build_trombinoscope(db_, step.limit);
    ASSERT_TRUE(fresh) << fresh.error().full_text();
    int reads = 0;
    const CatalogRead read = [&](const std::function<Status(db::CatalogDb&)>& body) {
      ++reads;
      return body(db_);
    };
    FaceGroupingMemory memory(on_disk);
    const Result<std::vector<TrombinoscopeRow>> rows = build_trombinoscope(read, step.limit, &memory);
    ASSERT_TRUE(rows) << rows.error().full_text();
    EXPECT_EQ(to_json_text(*rows), to_json_text(*fresh));
    EXPECT_EQ(reads, step.reads);
  }
}

// With the disk full, the faces' vectors cannot be set aside: the overview groups them
// held in memory, and its tiles are the same.
TEST_F(PeopleOverview, AFullDiskCostsMemoryNotGroups) {
  const StoredFaces faces = store_half_faces(testing::large_library(kComparedPairwiseUpTo + 300, 5));
  ASSERT_FALSE(HasFailure());
  const std::set<std::vector<std::int64_t>> expected = groups_of(faces, faces.ids.size());

  Result<std::vector<TrombinoscopeRow>> rows = std::vector<TrombinoscopeRow>{};
  {
    const FileSizeLimit full(256 * 1024);
    rows = build_trombinoscope(db_, std::nullopt);
  }
  ASSERT_TRUE(rows) << rows.error().full_text();
  std::set<std::vector<std::int64_t>> tiles;
  for (const TrombinoscopeRow& row : *rows) tiles.insert(row.face_instance_ids);
  EXPECT_EQ(tiles, expected);
}

// The faces change while they are grouped, with no connection held: the tiles show the
// catalogue as the second read finds it, each group less the faces that left it since; a
// face that came in between is grouped by the next overview. Faces left as they were are
// answered from the kept groups in one read.
TEST_F(PeopleOverview, FacesChangedWhileGroupedLeaveTheirGroups) {
  using Tiles = std::vector<std::vector<std::int64_t>>;
  struct Faces {
    std::int64_t a1, a2, a3, b1, b2;
  };
  const auto unit = [](double degrees) {
    return std::vector<float>{static_cast<float>(std::cos(degrees * M_PI / 180)),
                              static_cast<float>(std::sin(degrees * M_PI / 180))};
  };
  const std::int64_t m = add(photo("/photos/1.jpg"));
  std::int64_t added = 0;
  const struct Case {
    const char* name;
    std::function<void(const Faces&)> meanwhile;
    std::function<Tiles(const Faces&)> tiles;
    std::function<Tiles(const Faces&)> next_tiles;  // the next overview's, with the kept groups
    bool a2_named = false;
  } cases[] = {
      {"nothing changed", [](const Faces&) {},
       [](const Faces& f) { return Tiles{{f.a1, f.a2, f.a3}, {f.b1, f.b2}}; },
       [](const Faces& f) { return Tiles{{f.a1, f.a2, f.a3}, {f.b1, f.b2}}; }},
      {"a face named",
       [&](const Faces& f) { ASSERT_TRUE(db::set_face_person(db_, f.a2, person("Ann"), std::nullopt)); },
       [](const Faces& f) { return Tiles{{f.a1, f.a3}, {f.b1, f.b2}}; },
       [](const Faces& f) { return Tiles{{f.a1, f.a3}, {f.b1, f.b2}}; }, true},
      {"the face that stood for its group deleted",
       [&](const Faces& f) { ASSERT_TRUE(db::remove_face_rows(db_, {f.a3})); },
       [](const Faces& f) { return Tiles{{f.a1, f.a2}, {f.b1, f.b2}}; },
       [](const Faces& f) { return Tiles{{f.a1, f.a2}, {f.b1, f.b2}}; }},
      {"a face found again with another embedding",
       [&](const Faces& f) {
         ASSERT_TRUE(db_.lock()->execute("UPDATE face_instances SET embedding = ?1 WHERE id = ?2",
                                         db::Blob{db::encode_embedding(unit(2))}, f.b2));
       },
       [](const Faces& f) { return Tiles{{f.a1, f.a2, f.a3}, {f.b1}}; },
       [](const Faces& f) { return Tiles{{f.a1, f.a2, f.a3, f.b2}, {f.b1}}; }},
      {"a face added", [&](const Faces&) { added = face(m, "[0,0,1,1]", unit(3)); },
       [](const Faces& f) { return Tiles{{f.a1, f.a2, f.a3}, {f.b1, f.b2}}; },
       [&](const Faces& f) { return Tiles{{f.a1, f.a2, f.a3, added}, {f.b1, f.b2}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM face_instances; DELETE FROM people");
    // The largest face of group A, a3, stands for it.
    const Faces f{face(m, "[0,0,2,2]", unit(0)), face(m, "[0,0,3,3]", unit(5)),
                  face(m, "[0,0,4,4]", unit(10)), face(m, "[0,0,2,2]", unit(90)),
                  face(m, "[0,0,3,3]", unit(95))};
    FaceGroupingMemory memory;
    int reads = 0;
    bool changed = false;
    const CatalogRead read = [&](const std::function<Status(db::CatalogDb&)>& body) {
      ++reads;
      Status done = body(db_);
      if (!changed) c.meanwhile(f);
      changed = true;
      return done;
    };
    const auto tiles_of = [&] {
      Result<std::vector<TrombinoscopeRow>> rows = build_trombinoscope(read, std::nullopt, &memory);
      EXPECT_TRUE(rows) << rows.error().full_text();
      Tiles tiles;
      for (const TrombinoscopeRow& row : rows.value_or(std::vector<TrombinoscopeRow>{})) {
        if (row.row_kind == "named") {
          EXPECT_TRUE(c.a2_named);
          EXPECT_EQ(row.representative_face_id, f.a2);
          continue;
        }
        EXPECT_EQ(row.face_count, static_cast<std::int64_t>(row.face_instance_ids.size()));
        // A face still in the group stands for it.
        EXPECT_NE(std::find(row.face_instance_ids.begin(), row.face_instance_ids.end(),
                            row.representative_face_id),
                  row.face_instance_ids.end());
        tiles.push_back(row.face_instance_ids);
      }
      return tiles;
    };
    EXPECT_EQ(tiles_of(), c.tiles(f));
    EXPECT_EQ(reads, 2);
    reads = 0;
    EXPECT_EQ(tiles_of(), c.next_tiles(f));
    // Faces that only left their groups are answered from the kept groups in one read;
    // a face that came in or changed is grouped again.
    const bool regrouped = c.tiles(f) != c.next_tiles(f);
    EXPECT_EQ(reads, regrouped ? 2 : 1);
  }
}

// The wall shown at once while faces that came since the last grouping are grouped: the
// kept groups less the faces that left them, without the faces that came or changed, in
// one read and with no grouping; the overview itself when no face was left out.
TEST_F(PeopleOverview, TheKeptWallShowsTheGroupedFacesAtOnce) {
  using Tiles = std::vector<std::vector<std::int64_t>>;
  const auto unit = [](double degrees) {
    return std::vector<float>{static_cast<float>(std::cos(degrees * M_PI / 180)),
                              static_cast<float>(std::sin(degrees * M_PI / 180))};
  };
  const std::int64_t m = add(photo("/photos/1.jpg"));
  struct Faces {
    std::int64_t a1, a2, b1, b2;
  };
  const struct Case {
    const char* name;
    std::function<void(const Faces&)> change;  // after the first grouping
    std::function<Tiles(const Faces&)> tiles;
    bool complete;
  } cases[] = {
      {"nothing changed", [](const Faces&) {},
       [](const Faces& f) { return Tiles{{f.a1, f.a2}, {f.b1, f.b2}}; }, true},
      {"a face named",
       [&](const Faces& f) {
         ASSERT_TRUE(db::set_face_person(db_, f.a1, person("Ann"), std::nullopt));
       },
       [](const Faces& f) { return Tiles{{f.b1, f.b2}, {f.a2}}; }, true},
      {"a face added", [&](const Faces&) { face(m, "[0,0,1,1]", unit(3)); },
       [](const Faces& f) { return Tiles{{f.a1, f.a2}, {f.b1, f.b2}}; }, false},
      {"a face found again with another embedding",
       [&](const Faces& f) {
         ASSERT_TRUE(db_.lock()->execute("UPDATE face_instances SET embedding = ?1 WHERE id = ?2",
                                         db::Blob{db::encode_embedding(unit(2))}, f.b2));
       },
       [](const Faces& f) { return Tiles{{f.a1, f.a2}, {f.b1}}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM face_instances; DELETE FROM people");
    const Faces f{face(m, "[0,0,3,3]", unit(0)), face(m, "[0,0,2,2]", unit(5)),
                  face(m, "[0,0,3,3]", unit(90)), face(m, "[0,0,2,2]", unit(95))};
    FaceGroupingMemory memory;
    int reads = 0;
    const CatalogRead read = [&](const std::function<Status(db::CatalogDb&)>& body) {
      ++reads;
      return body(db_);
    };
    EXPECT_EQ(build_trombinoscope_from_kept(read, std::nullopt, memory).value(), std::nullopt);
    ASSERT_TRUE(build_trombinoscope(read, std::nullopt, &memory));
    c.change(f);
    reads = 0;
    const Result<std::optional<KeptTrombinoscope>> kept =
        build_trombinoscope_from_kept(read, std::nullopt, memory);
    ASSERT_TRUE(kept) << kept.error().full_text();
    ASSERT_TRUE(*kept);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ((*kept)->complete, c.complete);
    Tiles tiles;
    for (const TrombinoscopeRow& row : (*kept)->rows) {
      if (row.row_kind == "unnamed_cluster") tiles.push_back(row.face_instance_ids);
    }
    EXPECT_EQ(tiles, c.tiles(f));
    // Nothing was grouped meanwhile: the overview groups what came, or answers as the
    // kept wall did when nothing did.
    reads = 0;
    const Result<std::vector<TrombinoscopeRow>> whole =
        build_trombinoscope(read, std::nullopt, &memory);
    ASSERT_TRUE(whole) << whole.error().full_text();
    EXPECT_EQ(reads, c.complete ? 1 : 2);
    if (c.complete) {
      EXPECT_EQ(to_json_text(*whole), to_json_text((*kept)->rows));
    }
  }
}

}  // namespace
}  // namespace sorvi::ai
