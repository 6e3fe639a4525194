/*
 * Checks is_under_paused_root, which compares paths as text and by whole folder names, so pausing
 * trip covers trip itself and everything below it but not trip2.
 */
#include "core/scan/paused_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvi::scan {
namespace {

TEST(PausedRootsTest, CoversTheFolderAndWhatIsBelowItOnly) {
  // Spaces around a root and slashes at its end are ignored, yet a blank root covers nothing while
  // "/" covers everything. Letter case counts, and one matching root is enough.
  const struct {
    std::vector<std::string> paused;
    const char* path;
    bool covered;
  } cases[] = {
      {{"/photos/trip"}, "/photos/trip/a.jpg", true},
      {{"/photos/trip"}, "/photos/trip/deep/a.jpg", true},
      {{"/photos/trip"}, "/photos/trip", true},
      {{"/photos/trip"}, "/photos/trip2/a.jpg", false},
      {{"/photos/trip"}, "/photos/tri", false},
      {{"  /photos/trip/ "}, "/photos/trip/a.jpg", true},
      {{"/photos/trip//"}, "/photos/trip2/a.jpg", false},
      {{"   ", ""}, "/photos/trip/a.jpg", false},
      {{}, "/photos/trip/a.jpg", false},
      {{"/other", "/photos"}, "/photos/a.jpg", true},
      {{"/"}, "/photos/a.jpg", true},
      {{"/Photos/trip"}, "/photos/trip/a.jpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_under_paused_root(c.paused, c.path), c.covered);
  }
}

}  // namespace
}  // namespace sorvi::scan
