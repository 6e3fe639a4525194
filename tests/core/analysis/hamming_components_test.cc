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

// Hashes of flat and smoothly graded pictures: nearly no bit set, or nearly every bit,
// so that one bucket of each quarter holds most of them, with a few bits more flipped
// in some so that not all of a bucket are close to each other; and lone random hashes.
std::vector<std::uint64_t> flat_hashes(std::size_t n, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::uint64_t> hashes;
  while (hashes.size() < n) {
    const std::uint64_t pick = random() % 10;
    if (pick == 0) {
      hashes.push_back(random());
      continue;
    }
    std::uint64_t hash = pick < 6 ? 0 : ~0ull;
    for (std::uint64_t flips = random() % (pick % 3 == 0 ? 9 : 5); flips > 0; --flips) {
      hash ^= 1ull << (random() % 64);
    }
    hashes.push_back(hash);
  }
  return hashes;
}

// Families of two kinds of hashes, 4 bits apart in each of the three upper quarters.
// The first kind shares its low quarter (nought, or every bit set), so that one
// crowded bucket holds all families' first kind, and differs in a bit of the second
// quarter; the second kind's low quarter lies a bit away from it, or in some families
// two, in buckets of a few. At threshold 14 (3 bits a quarter) two hashes of one family
// and of two kinds are close when their low quarters lie a bit apart, and only the low
// quarter's table can tell: whether a family is one component rests on how its
// crowded bucket meets the few hashes of the buckets near it, lower or higher.
std::vector<std::uint64_t> two_kind_families(std::size_t families, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  const auto four_bits = [&] {
    std::uint64_t mask = 0;
    while (std::popcount(mask) < 4) mask |= 1ull << (random() % 16);
    return mask;
  };
  std::vector<std::uint64_t> hashes;
  for (std::size_t family = 0; family < families; ++family) {
    const std::uint64_t low = family % 2 == 0 ? 0 : 0xffff;
    const std::uint64_t upper = random() & ~0xffffull;
    const std::uint64_t second = four_bits();
    const std::uint64_t other_kind = second << 16 | four_bits() << 32 | four_bits() << 48;
    const bool linked = family % 4 < 2;
    for (int k = 0; k < 60; ++k) {
      if (k % 2 == 0) {
        std::uint64_t bit = 0;
        while (bit == 0 || (bit & second) != 0) bit = 1ull << (random() % 16);
        hashes.push_back(upper ^ low ^ bit << 16);
      } else {
        const std::uint64_t away = 1ull << (8 + random() % 8) | (linked ? 0 : 1ull << (random() % 8));
        hashes.push_back(upper ^ other_kind ^ low ^ away);
      }
    }
  }
  return hashes;
}

// Buckets of many hashes are searched otherwise than buckets of a few: the components
// stay those of every pair, also where a bucket's hashes are not all close.
TEST(HammingComponents, CrowdedBucketsEqualTheAllPairsReference) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint32_t> thresholds;
  };
  const Case cases[] = {
      {"flat and graded", flat_hashes(3000, 13), {0, 2, 4, 6, 10, 12, 15}},
      {"two kinds a family", two_kind_families(40, 17), {13, 14}},
  };
  for (const Case& c : cases) {
    for (std::uint32_t threshold : c.thresholds) {
      const std::vector<std::uint32_t> expected = reference_components(c.hashes, threshold);
      for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", threshold " << threshold << ", threads "
                                          << threads);
        EXPECT_EQ(hamming_components(c.hashes, threshold, {PairSearch::kMultiIndex, threads}),
                  expected);
      }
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
