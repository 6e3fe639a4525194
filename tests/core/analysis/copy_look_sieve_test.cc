// The copies' sieve: every look the look for copies accepts is found (the same ones,
// which the strict look's index finds, apart), on looks made in memory and on looks of
// pictures made with ImageMagick; and among different detailed pictures it finds few.
#include "core/analysis/copy_look_sieve.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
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

// Asks the sieve about every look and checks it against every pair compared: a copy
// that is not also the same is always found. Returns how many pairs it found.
std::size_t expect_finds_every_copy(const std::vector<media::PreparedLook>& looks) {
  std::vector<CopyLookSieve::Entry> entries;
  for (std::size_t k = 0; k < looks.size(); ++k) entries.push_back({k, &looks[k]});
  const CopyLookSieve sieve(entries);
  std::size_t found_pairs = 0;
  for (std::size_t q = 0; q < looks.size(); ++q) {
    std::vector<std::size_t> near;
    sieve.find_near(looks[q], 0, near);
    const std::set<std::size_t> found(near.begin(), near.end());
    found_pairs += found.size();
    for (std::size_t e = 0; e < looks.size(); ++e) {
      if (media::looks_copies(looks[q], looks[e]) && !media::looks_the_same(looks[q], looks[e])) {
        EXPECT_TRUE(found.contains(e)) << "look " << e << ", a copy of look " << q << ", not found";
      }
    }
  }
  return found_pairs;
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
