/*
 * Checks final_paths, which takes renames in the order they happened and tells, for each one,
 * where the thing it moved is after all of them, through later renames of it or of its folder.
 */
#include "core/scan/move_chains.h"

#include <gtest/gtest.h>

namespace sorvi::scan {
namespace {

using Moves = std::vector<std::pair<std::string, std::string>>;
using Ends = std::vector<std::optional<std::string>>;

TEST(FinalPaths, EachRenameEndsWhereWhatItMovedIsAtTheEnd) {
  struct Case {
    const char* name;
    Moves moves;
    // One entry per move, at the same index; none when a later rename replaced what was moved.
    Ends ends;
  };
  // In the swap, the first move's file goes on from tmp to b.jpg, so moves one and three both end
  // there. The file that began as b.jpg had already left, so it ends at a.jpg and is not replaced.
  const Case cases[] = {
      {"one rename", {{"/l/a.jpg", "/l/b.jpg"}}, {"/l/b.jpg"}},
      {"a name corrected twice",
       {{"/l/typo.jpg", "/l/tpyo.jpg"}, {"/l/tpyo.jpg", "/l/fixed.jpg"}},
       {"/l/fixed.jpg", "/l/fixed.jpg"}},
      {"two files swapped through a temporary name",
       {{"/l/a.jpg", "/l/tmp"}, {"/l/b.jpg", "/l/a.jpg"}, {"/l/tmp", "/l/b.jpg"}},
       {"/l/b.jpg", "/l/a.jpg", "/l/b.jpg"}},
      {"a folder renamed, then a file inside it",
       {{"/l/trip", "/l/2024"}, {"/l/2024/a.jpg", "/l/2024/b.jpg"}},
       {"/l/2024", "/l/2024/b.jpg"}},
      {"a file renamed, then its folder",
       {{"/l/trip/a.jpg", "/l/trip/b.jpg"}, {"/l/trip", "/l/2024"}},
       {"/l/2024/b.jpg", "/l/2024"}},
      {"a sibling whose name begins alike is not inside",
       {{"/l/a.jpg", "/l/trip2/a.jpg"}, {"/l/trip", "/l/2024"}},
       {"/l/trip2/a.jpg", "/l/2024"}},
      {"replaced by a later rename",
       {{"/l/a.jpg", "/l/b.jpg"}, {"/l/c.jpg", "/l/b.jpg"}},
       {std::nullopt, "/l/b.jpg"}},
      {"renamed on before it is replaced",
       {{"/l/a.jpg", "/l/b.jpg"}, {"/l/b.jpg", "/l/d.jpg"}, {"/l/c.jpg", "/l/b.jpg"}},
       {"/l/d.jpg", "/l/d.jpg", "/l/b.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(final_paths(c.moves), c.ends);
  }
}

}  // namespace
}  // namespace sorvi::scan
