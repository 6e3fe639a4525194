// The copies' sieve: every look the look for copies accepts is found (the same ones,
// which the strict look's index finds, apart), on looks made in memory and on looks of
// pictures made with ImageMagick; and among different detailed pictures it finds few.
#include "core/analysis/copy_look_sieve.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/random_looks.h"
#include "core/media/look_comparison.h"
#include "core/media/look_fixture.h"
#include "testing/look_alikes.h"
#include "testing/photo_edits.h"
#include "testing/screen_pages.h"

namespace sorvi::analysis {
namespace {

using testing::random_copy;
using testing::random_look;
using testing::random_page;
using testing::random_picture;
using testing::RandomCopy;
using testing::RandomPicture;

// What the sieve finds for each look, asked one look at a time from the first entry
// and, for the looks after each, many at once.
struct Found {
  std::vector<std::set<std::size_t>> from_first;
  std::vector<std::set<std::size_t>> after;
};

Found ask_sieve(const std::vector<media::PreparedLook>& looks) {
  std::vector<CopyLookSieve::Entry> entries;
  for (std::size_t k = 0; k < looks.size(); ++k) entries.push_back({k, &looks[k]});
  const CopyLookSieve sieve(entries);
  Found found;
  for (std::size_t q = 0; q < looks.size(); ++q) {
    std::vector<std::size_t> near;
    sieve.find_near(looks[q], 0, near);
    found.from_first.emplace_back(near.begin(), near.end());
  }
  // Asked about in batches, as the grouping asks about the best copies to come, with a
  // team sharing the passes.
  WorkTeam team(3);
  std::vector<std::size_t> asked;
  for (std::size_t q = 0; q < looks.size(); ++q) asked.push_back(q);
  for (std::size_t first = 0; first < asked.size(); first += 7) {
    const std::span batch = std::span(asked).subspan(first, std::min<std::size_t>(7, asked.size() - first));
    std::vector<std::vector<std::size_t>> near;
    sieve.find_near_after(batch, near, &team);
    for (const std::vector<std::size_t>& each : near) found.after.emplace_back(each.begin(), each.end());
  }
  return found;
}

// Asks the sieve about every look and checks it against every pair compared: every
// pair `must_find` holds for is found, and what a look finds after it is what it finds
// from the first look on, less the looks before it. Returns how many pairs it found.
template <class MustFind>
std::size_t expect_finds_every(const std::vector<media::PreparedLook>& looks, MustFind must_find) {
  const Found found = ask_sieve(looks);
  std::size_t found_pairs = 0;
  for (std::size_t q = 0; q < looks.size(); ++q) {
    found_pairs += found.from_first[q].size();
    std::set<std::size_t> later;
    for (std::size_t e : found.from_first[q]) {
      if (e > q) later.insert(e);
    }
    EXPECT_EQ(found.after[q], later) << "look " << q;
    for (std::size_t e = 0; e < looks.size(); ++e) {
      if (must_find(looks[q], looks[e])) {
        EXPECT_TRUE(found.from_first[q].contains(e)) << "look " << e << " not found for look " << q;
      }
    }
  }
  return found_pairs;
}

// A copy that is not also the same is always found.
std::size_t expect_finds_every_copy(const std::vector<media::PreparedLook>& looks) {
  return expect_finds_every(looks, [](const media::PreparedLook& a, const media::PreparedLook& b) {
    return media::looks_copies(a, b) && !media::looks_the_same(a, b);
  });
}

// Detailed pictures and what people make of them, smooth and flat pictures, and pages,
// with and without a frame, in random mixes.
TEST(CopyLookSieve, FindsEveryCopyAmongLooksMadeInMemory) {
  std::mt19937_64 random(41);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::vector<media::PreparedLook> looks;
    std::vector<RandomPicture> pictures;
    for (int k = 0; k < 24; ++k) {
      const double detail = k % 6 == 0 ? 0.0 : k % 6 == 1 ? 0.15 : 1.0;
      pictures.push_back(random_picture(random, detail));
    }
    for (int k = 0; k < 140; ++k) {
      if (k % 9 == 8) {
        media::LookSignature page{{random_page(random() % 4, random)}};
        looks.push_back(media::prepare_look(page));
        continue;
      }
      const RandomPicture& picture = pictures[random() % pictures.size()];
      const bool copy = k % 3 != 0;
      looks.push_back(media::prepare_look(
          random_look(picture, copy ? random_copy(random) : RandomCopy{}, random, random() % 4 == 0)));
    }
    expect_finds_every_copy(looks);
  }
}

// Different detailed pictures, each with a copy or two: the sieve finds the copies and
// passes over most other pictures, so that a component of many of them does not cost
// every pair.
TEST(CopyLookSieve, PassesOverMostDifferentDetailedPictures) {
  std::mt19937_64 random(43);
  std::vector<media::PreparedLook> looks;
  for (int k = 0; k < 300; ++k) {
    const RandomPicture picture = random_picture(random);
    looks.push_back(media::prepare_look(random_look(picture, {}, random)));
    if (k % 3 == 0) looks.push_back(media::prepare_look(random_look(picture, random_copy(random), random)));
  }
  const std::size_t found = expect_finds_every_copy(looks);
  EXPECT_LT(found, looks.size() * looks.size() / 4);
}

// Every pair of views alike by structure or by levels and colours is found, the pairs
// close to the limit among them: each copy's part of the picture moves (the next shot of
// a burst), and some are cropped, darker or noisier too, so that the similarities spread
// over the limits; other copies are cropped so deep that they are alike only with one
// of the pair enlarged. Pages are left out: they are alike only as copies.
TEST(CopyLookSieve, FindsEveryPairAlikeNearTheLimits) {
  std::mt19937_64 random(47);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<media::PreparedLook> looks;
  for (int k = 0; k < 60; ++k) {
    const RandomPicture picture = random_picture(random, k % 4 == 0 ? 0.3 : 1.0);
    for (int shot = 0; shot < 5; ++shot) {
      RandomCopy copy = shot == 0 ? RandomCopy{} : random_copy(random);
      copy.shift += 0.9 * unit(random);
      looks.push_back(media::prepare_look(random_look(picture, copy, random)));
    }
    // Crops about as deep as the one the looks compare by, alike only so aligned.
    for (int crop = 0; crop < 2; ++crop) {
      RandomCopy copy;
      copy.zoom = 0.86 + 0.1 * unit(random);
      looks.push_back(media::prepare_look(random_look(picture, copy, random)));
    }
  }
  // Views whose copy enlarged is another picture's copy as it is, as no real view's is:
  // alike to that picture only so aligned, however far apart the copies as they are lie.
  const std::size_t real = looks.size();
  for (std::size_t k = 0; k + 7 < real; k += 7) {
    media::PreparedLook crafted = looks[k];
    media::PreparedView& view = crafted.views.front();
    if (!view.strong_structure || !looks[k + 7].views.front().strong_structure) continue;
    view.structure = std::make_shared<const media::PreparedView::Structure>(
        media::PreparedView::Structure{looks[k + 7].views.front().structure->as_it_is,
                                       looks[k].views.front().structure->as_it_is});
    looks.push_back(std::move(crafted));
  }
  ASSERT_GT(looks.size(), real + 20);
  std::size_t alike = 0;
  std::size_t beyond = 0;
  expect_finds_every(looks, [&](const media::PreparedLook& a, const media::PreparedLook& b) {
    const bool must = media::looks_alike(a, b) && !media::looks_the_same(a, b);
    (must ? alike : beyond) += 1;
    return must;
  });
  // The shifts part some shots of one picture and leave others alike.
  EXPECT_GT(alike, 2 * looks.size());
  EXPECT_GT(beyond, looks.size() * looks.size() / 2);
}

class CopyLookSieveOfPictures : public media::testing::LookTest {};

// Photos and their edits (grey, more saturated, cropped, darker, half size), screens of
// one app and pages of notes made with ImageMagick, looked at as the analysis looks.
TEST_F(CopyLookSieveOfPictures, FindsEveryCopyAmongLooksOfPictures) {
  std::vector<media::PreparedLook> looks;
  const auto add = [&](const std::string& name, std::vector<std::string> args) {
    looks.push_back(media::prepare_look(look_of(picture(name, std::move(args)))));
  };
  for (int seed : {3, 5, 8}) {
    const std::string original = (dir_ / fmt::format("photo{}.png", seed)).string();
    add(fmt::format("photo{}.png", seed), sorvi::testing::photo_like(seed, "circle 150,150 220,150"));
    for (const sorvi::testing::PhotoEdit& edit : sorvi::testing::photo_edits(original)) {
      add(fmt::format("photo{}-{}.jpg", seed, edit.name), edit.args);
    }
  }
  for (int text : {1, 2}) add(fmt::format("screen{}.png", text), sorvi::testing::app_screen(4, text));
  for (std::size_t line : {0u, 1u}) {
    add(fmt::format("note{}.png", line), sorvi::testing::note_page(sorvi::testing::note_lines()[line]));
  }
  add("dark.png", {"-size", "600x400", "gradient:#101010-#181818"});
  expect_finds_every_copy(looks);
}

}  // namespace
}  // namespace sorvi::analysis
