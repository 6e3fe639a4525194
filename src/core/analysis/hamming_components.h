#pragma once
// Groups 64-bit hashes that are linked, directly or through others, by pairs at most a
// threshold of differing bits apart (the connected components of that graph).
//
// Only which pairs lie within the threshold matters, never how many, so the pairs are
// joined into a union-find structure as they are found and never stored: at large
// thresholds there would be billions. Equal hashes are merged first. Up to 4,096
// distinct hashes, or with a threshold of 16 or more, every pair is compared (XOR and
// population count over one contiguous array, on several threads); above that, a
// multi-index search compares only the hashes that agree within threshold / 4 bits on
// one of the four 16-bit quarters of the query (one quarter always does, by
// pigeonhole), so the search costs about the close pairs and the buckets read, not the
// square of the number of hashes. A bucket that holds many hashes (flat and smoothly
// graded pictures set nearly no bit, or nearly every bit, so one bucket of each quarter
// holds most of them) is searched for the groups it holds, not pair by pair: a hash
// once linked to a group is not compared with the rest of it. Both use the processor's
// population count where it has one, and run where it has none.
//
// Safe to call from several threads at once; it starts and joins threads of its own.

#include <cstdint>
#include <span>
#include <vector>

namespace sorvi::analysis {

enum class PairSearch {
  kAuto,        // by the number of distinct hashes and the threshold, as above
  kAllPairs,    // every pair of distinct hashes
  kMultiIndex,  // the quarter tables; correct for any threshold, fast for small ones
};

struct HammingSearchOptions {
  PairSearch search = PairSearch::kAuto;
  unsigned threads = 0;  // 0: one per processor core for large sets, else one
};

// For each position of `hashes`, the smallest position of its component. A threshold
// of 64 or more links every hash with every other.
std::vector<std::uint32_t> hamming_components(std::span<const std::uint64_t> hashes,
                                              std::uint32_t threshold,
                                              const HammingSearchOptions& options = {});

}  // namespace sorvi::analysis
