#include "core/analysis/hamming_components.h"

#include <bit>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::analysis {
namespace {

// The plain way: every pair within the threshold is an edge, components by
// breadth-first search from the lowest position. Result as hamming_components gives it.
std::vector<std::uint32_t> reference_components(const std::vector<std::uint64_t>& hashes,
                                                std::uint32_t threshold) {
  const std::size_t n = hashes.size();
  std::vector<std::vector<std::uint32_t>> neighbours(n);
  for (std::uint32_t a = 0; a < n; ++a) {
    for (std::uint32_t b = a + 1; b < n; ++b) {
      if (static_cast<std::uint32_t>(std::popcount(hashes[a] ^ hashes[b])) <= threshold) {
        neighbours[a].push_back(static_cast<std::uint32_t>(b));
        neighbours[b].push_back(static_cast<std::uint32_t>(a));
      }
    }
  }
  constexpr std::uint32_t kUnseen = UINT32_MAX;
  std::vector<std::uint32_t> labels(n, kUnseen);
  for (std::uint32_t start = 0; start < n; ++start) {
    if (labels[start] != kUnseen) continue;
    labels[start] = start;
    std::deque<std::uint32_t> queue{start};
    while (!queue.empty()) {
      const std::uint32_t at = queue.front();
      queue.pop_front();
      for (std::uint32_t next : neighbours[at]) {
        if (labels[next] == kUnseen) {
          labels[next] = start;
          queue.push_back(next);
        }
      }
    }
  }
  return labels;
}

// Hashes shaped like a library's: clusters of near copies around random centres (a few
// bits flipped), exact repeats, and lone random hashes.
std::vector<std::uint64_t> clustered_hashes(std::size_t n, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint64_t> centres;
  while (hashes.size() < n) {
    const std::uint64_t pick = random() % 10;
    if (pick < 3 || centres.empty()) {
      centres.push_back(random());
      hashes.push_back(centres.back());
    } else if (pick < 8) {
      std::uint64_t hash = centres[random() % centres.size()];
      for (std::uint64_t flips = random() % 9; flips > 0; --flips) hash ^= 1ull << (random() % 64);
      hashes.push_back(hash);
    } else if (pick < 9) {
      hashes.push_back(hashes[random() % hashes.size()]);
    } else {
      hashes.push_back(random());
    }
  }
  return hashes;
}

TEST(HammingComponents, EqualTheAllPairsReferenceForEverySearch) {
  const std::vector<std::uint64_t> hashes = clustered_hashes(2000, 7);
  struct Search {
    const char* name;
    HammingSearchOptions options;
  };
  const Search searches[] = {
      {"all pairs, one thread", {PairSearch::kAllPairs, 1}},
      {"all pairs, four threads", {PairSearch::kAllPairs, 4}},
      {"multi-index, one thread", {PairSearch::kMultiIndex, 1}},
      {"multi-index, four threads", {PairSearch::kMultiIndex, 4}},
      {"automatic", {}},
  };
  for (std::uint32_t threshold : {0u, 1u, 10u, 14u, 24u, 63u, 64u, 1000u}) {
    const std::vector<std::uint32_t> expected = reference_components(hashes, threshold);
    for (const Search& search : searches) {
      SCOPED_TRACE(::testing::Message() << search.name << ", threshold " << threshold);
      EXPECT_EQ(hamming_components(hashes, threshold, search.options), expected);
    }
  }
}

TEST(HammingComponents, ThreadsShareTheWorkOfALargerSet) {
  // Above the size where threads start, the merged per-thread sets still equal one pass.
  const std::vector<std::uint64_t> hashes = clustered_hashes(20'000, 11);
  for (PairSearch search : {PairSearch::kAllPairs, PairSearch::kMultiIndex}) {
    EXPECT_EQ(hamming_components(hashes, 10, {search, 5}),
              hamming_components(hashes, 10, {search, 1}));
  }
}

TEST(HammingComponents, SmallCases) {
  EXPECT_TRUE(hamming_components({}, 10).empty());
  const std::vector<std::uint64_t> one{42};
  EXPECT_EQ(hamming_components(one, 0), (std::vector<std::uint32_t>{0}));
  // A chain: a-b and b-c are close, a-c is not; still one component.
  const std::vector<std::uint64_t> chain{0x0, 0xff, 0xffff, ~0ull};
  EXPECT_EQ(hamming_components(chain, 8), (std::vector<std::uint32_t>{0, 0, 0, 3}));
  EXPECT_EQ(hamming_components(chain, 7), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(hamming_components(chain, 64), (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace sorvi::analysis
