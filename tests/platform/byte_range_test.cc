/*
 * Pins how a Range header and a file size become one of three answers: the whole file, one part,
 * or a refusal because nothing asked for exists. Each header goes through answer_range, and an
 * answer other than the whole file is then handed to content_range with the same size. The second
 * test repeats this for a file of no bytes.
 */
#include "platform/byte_range.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvi::platform {
namespace {

using Kind = RangeAnswer::Kind;

TEST(ByteRange, AnswersOneRangeAsAPartAndEverythingElseWholeOrNotAtAll) {
  // Positions count from 0, so the last byte is 14298, and a suffix of 500 starts at 14299 - 500 =
  // 13799.
  constexpr std::uint64_t kSize = 14299;
  // One range plus 999 repeats, each spanning the whole file: sent as asked, that would be a
  // thousand copies of it.
  const std::string many_overlapping = [] {
    std::string header = "bytes=0-14298";
    for (int i = 1; i < 1000; ++i) header += ",0-14298";
    return header;
  }();
  struct Case {
    const char* name;
    std::string header;
    Kind kind;
    std::string content_range;  // for a part or an unsatisfiable range
  };
  // Headers that are malformed, in another unit or ask for several parts fall back to the whole
  // file. Only well-formed ranges with no byte inside the file are unsatisfiable. Empty list
  // elements do not count, so ",5-9," is still one range.
  const Case cases[] = {
      {"no header", "", Kind::kWhole, ""},
      {"first bytes", "bytes=0-99", Kind::kPart, "bytes 0-99/14299"},
      {"open end", "bytes=14000-", Kind::kPart, "bytes 14000-14298/14299"},
      {"last byte", "bytes=14298-", Kind::kPart, "bytes 14298-14298/14299"},
      {"end past the file", "bytes=100-99999", Kind::kPart, "bytes 100-14298/14299"},
      {"suffix", "bytes=-500", Kind::kPart, "bytes 13799-14298/14299"},
      {"suffix longer than the file", "bytes=-99999", Kind::kPart, "bytes 0-14298/14299"},
      {"blanks and letter case", " Bytes = 5-9 ", Kind::kWhole, ""},
      {"blanks around the range", "bytes= 5-9 ", Kind::kPart, "bytes 5-9/14299"},
      {"empty list elements", "bytes=,5-9,", Kind::kPart, "bytes 5-9/14299"},
      {"start at the size", "bytes=14299-", Kind::kUnsatisfiable, "bytes */14299"},
      {"start past the size", "bytes=20000-30000", Kind::kUnsatisfiable, "bytes */14299"},
      {"empty suffix", "bytes=-0", Kind::kUnsatisfiable, "bytes */14299"},
      {"huge start", "bytes=99999999999999999999999-", Kind::kUnsatisfiable, "bytes */14299"},
      {"several, none inside", "bytes=20000-,30000-", Kind::kUnsatisfiable, "bytes */14299"},
      {"several ranges", "bytes=0-9,20-29", Kind::kWhole, ""},
      {"a thousand overlapping ranges", many_overlapping, Kind::kWhole, ""},
      {"another unit", "items=0-9", Kind::kWhole, ""},
      {"end before start", "bytes=9-5", Kind::kWhole, ""},
      {"no numbers", "bytes=-", Kind::kWhole, ""},
      {"letters", "bytes=a-b", Kind::kWhole, ""},
      {"no ranges", "bytes=", Kind::kWhole, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RangeAnswer answer = answer_range(c.header, kSize);
    ASSERT_EQ(answer.kind, c.kind);
    if (c.kind != Kind::kWhole) {
      EXPECT_EQ(content_range(answer, kSize), c.content_range);
    }
  }
}

// With size 0 there is no last byte to clamp to, so even "0-0" and a suffix of one are refused
// instead of giving an empty part.
TEST(ByteRange, NothingOfAnEmptyFileCanBeAskedFor) {
  for (const char* header : {"bytes=0-", "bytes=0-0", "bytes=-1"}) {
    SCOPED_TRACE(header);
    const RangeAnswer answer = answer_range(header, 0);
    ASSERT_EQ(answer.kind, Kind::kUnsatisfiable);
    EXPECT_EQ(content_range(answer, 0), "bytes */0");
  }
}

}  // namespace
}  // namespace sorvi::platform
