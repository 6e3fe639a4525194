/*
 * Checks version parsing, precedence and the program's own version constant. The ordering tests
 * dereference parse results directly, so their literals must be valid versions.
 */
#include "config/semver.h"

#include <gtest/gtest.h>

#include "config/app_config.h"

namespace sorvi::config {
namespace {

TEST(SemVer, ReadsVersionsAndRefusesNearMisses) {
  for (const char* text :
       {"0.1.2", "10.20.30", "1.0.0-alpha.1", "1.0.0-rc.1+build.5", "1.2.3+sha.0a"}) {
    const auto version = SemVer::parse(text);
    ASSERT_TRUE(version.has_value()) << text;
    EXPECT_EQ(version->text(), text);
  }
  // Leading zeros are refused in numeric parts ("01.2.3", "1.2.3-01"), though build metadata such
  // as "0a" may have them. The last entry has twenty digits, more than 64 bits hold.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-01",
                           "1.2.3-a..b", "1.2.x", " 1.2.3", "1.2.3+", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(SemVer::parse(text).has_value()) << text;
  }
}

TEST(SemVer, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* ascending[] = {"0.1.2",        "0.1.10",        "0.2.0",
                             "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                             "1.0.0",        "2.0.0"};
  // Comparing neighbours is enough for a total order; "alpha.1" before "alpha.beta" puts numeric
  // identifiers below textual ones.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(*SemVer::parse(ascending[i]), *SemVer::parse(ascending[i + 1]))
        << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_EQ(*SemVer::parse("1.0.0+a"), *SemVer::parse("1.0.0+b"));
  EXPECT_EQ(current_version().text(), kVersionText);
}

}  // namespace
}  // namespace sorvi::config
