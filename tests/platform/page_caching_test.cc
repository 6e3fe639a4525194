#include "platform/page_caching.h"

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

TEST(PageCaching, OnlyFilesNamedByTheirContentAreKeptForGood) {
  struct Case {
    const char* path;
    std::string_view expected;
  };
  const Case cases[] = {
      {"/assets/index-CjONyl99.js", kKeptForGood},
      {"/assets/index-CGFtQeBm.css", kKeptForGood},
      {"/assets/maplibre-gl-worker-Cz3vIE41.mjs", kKeptForGood},
      {"/assets/flat-places-map-95C_I-B7.js", kKeptForGood},  // "_" and "-" in the hash
      {"/index.html", kAskedAgain},
      {"/sorvi-shield.svg", kAskedAgain},
      {"/globe/earth-CjONyl99.jpg", kAskedAgain},      // not the bundler's folder
      {"/assets/index.js", kAskedAgain},               // no hash
      {"/assets/index-CjONyl9.js", kAskedAgain},       // seven characters
      {"/assets/indexCjONyl99.js", kAskedAgain},       // no "-" before the hash
      {"/assets/index-CjON.l99.js", kAskedAgain},      // a dot within the hash
      {"/assets/index-CjONyl9!.js", kAskedAgain},      // not a hash character
      {"/assets/sub/index-CjONyl99.js", kAskedAgain},  // a folder below
      {"/assets/-CjONyl99", kAskedAgain},              // no extension
      {"/assets/", kAskedAgain},
      {"", kAskedAgain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_cache_control(c.path), c.expected) << c.path;
  }
}

}  // namespace
}  // namespace sorvi::platform
