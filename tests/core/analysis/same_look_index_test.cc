// The strict look's index: every view within the floor's limit of a query is found, and
// no other, on block means that lie about the limit apart, at its very edge, and in
// indexes of every size the views are added up in eight at a time.
#include "core/analysis/same_look_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "core/media/look_comparison.h"

namespace sorvi::analysis {
namespace {

// Block means about a shared level: grey blocks a little apart, colour blocks near grey,
// so that floors from a query spread over either side of the limit.
media::ViewBlocks blocks_near(double level, double spread, std::mt19937_64& random) {
  std::normal_distribution<double> off(0, spread);
  media::ViewBlocks blocks;
  for (float& value : blocks.grey) value = static_cast<float>(level + off(random));
  for (float& value : blocks.blue) value = static_cast<float>(off(random) / 2);
  for (float& value : blocks.red) value = static_cast<float>(off(random) / 2);
  return blocks;
}

// Every owner within the limit, each as many times as a view of it is, in order.
std::vector<std::size_t> near_by_every_pair(const std::vector<SameLookIndex::Entry>& entries,
                                            const media::ViewBlocks& query) {
  std::vector<std::size_t> owners;
  for (const SameLookIndex::Entry& entry : entries) {
    if (media::same_look_floor(query, entry.blocks) <= media::kSameFloorLimit) {
      owners.push_back(entry.owner);
    }
  }
  std::sort(owners.begin(), owners.end());
  return owners;
}

std::vector<std::size_t> near_by_index(const SameLookIndex& index,
                                       const media::ViewBlocks& query) {
  std::vector<std::size_t> owners;
  index.visit_near(query, [&](std::size_t owner) { owners.push_back(owner); });
  std::sort(owners.begin(), owners.end());
  return owners;
}

TEST(SameLookIndex, FindsWhatComparingEveryViewFinds) {
  std::mt19937_64 random(43);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const std::size_t count : {0, 1, 7, 8, 9, 17, 600}) {
    SCOPED_TRACE(count);
    std::vector<SameLookIndex::Entry> entries;
    for (std::size_t k = 0; k < count; ++k) {
      // Owners of two views now and then.
      const std::size_t owner = k % 5 == 4 ? k - 1 : k;
      entries.push_back({owner, blocks_near(30 + 20 * unit(random), 2, random)});
    }
    SameLookIndex index(entries);
    std::vector<media::ViewBlocks> queries;
    for (const SameLookIndex::Entry& entry : entries) queries.push_back(entry.blocks);
    for (int k = 0; k < 50; ++k) queries.push_back(blocks_near(30 + 20 * unit(random), 2, random));
    std::size_t found = 0;
    for (std::size_t q = 0; q < queries.size(); ++q) {
      SCOPED_TRACE(q);
      const std::vector<std::size_t> expected = near_by_every_pair(entries, queries[q]);
      EXPECT_EQ(near_by_index(index, queries[q]), expected);
      found += expected.size();
    }
    // Not only a view's own: most queries find others too, and most views are passed.
    if (count == 600) {
      EXPECT_GT(found, 2 * queries.size());
      EXPECT_LT(found, queries.size() * count / 4);
    }
    // Owners dropped, twice over, are found no more; the others still are.
    for (const std::size_t every : {3, 2}) {
      SCOPED_TRACE(every);
      const auto gone = [&](std::size_t owner) { return owner % every == 0; };
      index.forget(gone);
      std::erase_if(entries, [&](const SameLookIndex::Entry& entry) { return gone(entry.owner); });
      EXPECT_EQ(index.size(), entries.size());
      for (std::size_t q = 0; q < queries.size(); ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(near_by_index(index, queries[q]), near_by_every_pair(entries, queries[q]));
      }
    }
  }
}

// Views whose grey blocks all lie the limit's distance apart, or whose grey sums do,
// lie at the very edge the stretch of the index is cut at: they are found.
TEST(SameLookIndex, FindsViewsAtTheLimit) {
  media::ViewBlocks query;
  query.grey.fill(40);
  struct Case {
    const char* name;
    media::ViewBlocks blocks;
  };
  std::vector<Case> cases;
  for (const float step : {media::kSameGreyDistance, -media::kSameGreyDistance}) {
    media::ViewBlocks brighter = query;
    for (float& value : brighter.grey) value += step;
    cases.push_back({step > 0 ? "every block brighter" : "every block darker", brighter});
  }
  media::ViewBlocks one_block = query;
  one_block.grey[5] += media::kGreyBlocks * media::kSameGreyDistance;
  cases.push_back({"one block the whole sum brighter", one_block});
  media::ViewBlocks tinted = query;
  for (float& value : tinted.blue) value = media::kSameColourDistance;
  cases.push_back({"every colour block tinted", tinted});
  std::vector<SameLookIndex::Entry> entries;
  for (std::size_t k = 0; k < cases.size(); ++k) entries.push_back({k, cases[k].blocks});
  // Views beyond the limit around them, so that the edge cases lie inside the index.
  std::mt19937_64 random(47);
  for (std::size_t k = 0; k < 40; ++k) {
    entries.push_back({cases.size() + k, blocks_near(40, 8, random)});
  }
  const SameLookIndex index(entries);
  const std::vector<std::size_t> found = near_by_index(index, query);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_LE(media::same_look_floor(query, cases[k].blocks), media::kSameFloorLimit);
    EXPECT_TRUE(std::binary_search(found.begin(), found.end(), k));
  }
  EXPECT_EQ(found, near_by_every_pair(entries, query));
}

}  // namespace
}  // namespace sorvi::analysis
