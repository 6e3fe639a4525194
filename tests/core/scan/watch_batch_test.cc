/*
 * Checks how pair_moves joins the separate source and destination ends of a rename, matched by
 * cookie, into pairs of paths.
 */
#include "core/scan/watch_batch.h"

#include <gtest/gtest.h>

namespace sorvi::scan {
namespace {

using Moves = std::vector<std::pair<std::string, std::string>>;

MoveEnd from(std::uint32_t cookie, const char* path) { return {cookie, true, path}; }
MoveEnd to(std::uint32_t cookie, const char* path) { return {cookie, false, path}; }

TEST(PairMoves, EachSourceMeetsTheDestinationOfItsCookie) {
  struct Case {
    const char* name;
    std::vector<MoveEnd> ends;
    Moves moves;
  };
  // Pairs come out in the order their destinations appear, not their sources: with sources 1, 2
  // and then destinations 2, 1, the pair of cookie 2 is first. The comparison is of whole vectors,
  // so a changed order fails as surely as a missing pair.
  const Case cases[] = {
      {"one rename", {from(7, "/l/a.jpg"), to(7, "/l/b.jpg")}, {{"/l/a.jpg", "/l/b.jpg"}}},
      {"moved out and moved in are no pair",
       {from(1, "/l/out.jpg"), to(2, "/l/in.jpg")},
       {}},
      {"renames in a chain keep their order",
       {from(1, "/l/a"), to(1, "/l/b"), from(2, "/l/b"), to(2, "/l/c")},
       {{"/l/a", "/l/b"}, {"/l/b", "/l/c"}}},
      {"ends of two renames interleaved",
       {from(1, "/l/a"), from(2, "/l/x"), to(2, "/l/y"), to(1, "/l/b")},
       {{"/l/x", "/l/y"}, {"/l/a", "/l/b"}}},
      {"a destination before any source is no pair", {to(3, "/l/b"), from(3, "/l/a")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pair_moves(c.ends), c.moves);
  }
}

}  // namespace
}  // namespace sorvi::scan
