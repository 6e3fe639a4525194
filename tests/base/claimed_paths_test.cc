/*
 * Checks that a path counts as claimed while at least one PathClaim naming it is alive, compared
 * by exact spelling.
 */
#include "base/claimed_paths.h"

#include <gtest/gtest.h>

#include <optional>

namespace sorvi {
namespace {

TEST(PathClaim, HoldsItsPathsExactlyWhileItLives) {
  EXPECT_FALSE(is_claimed_path("/photos/a.jpg"));
  // The optional lets the test end this claim by hand. The second claim overlaps it on a.jpg, and
  // its end must not release that path.
  std::optional<PathClaim> first(std::in_place, std::vector<std::string>{"/photos/a.jpg"});
  {
    const PathClaim second({"/photos/a.jpg", "/photos/b.jpg"});
    EXPECT_TRUE(is_claimed_path("/photos/b.jpg"));
    // Other spellings, and the folder, are other paths.
    for (const char* other : {"/photos/a.JPG", "/photos/a.jpg/", "/photos"}) {
      EXPECT_FALSE(is_claimed_path(other)) << other;
    }
  }
  EXPECT_FALSE(is_claimed_path("/photos/b.jpg"));
  EXPECT_TRUE(is_claimed_path("/photos/a.jpg")) << "the first claim still holds it";
  first.reset();
  EXPECT_FALSE(is_claimed_path("/photos/a.jpg"));
}

}  // namespace
}  // namespace sorvi
