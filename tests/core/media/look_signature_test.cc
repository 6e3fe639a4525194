// The second look taken: its views, the fine detail a page keeps, and its stored form.
#include "core/media/look_signature.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <zstd.h>

#include "core/media/look_comparison.h"
#include "core/media/look_fixture.h"
#include "testing/photo_edits.h"
#include "testing/screen_pages.h"

namespace sorvi::media {
namespace {

using namespace testing;

using LookSignatureTest = LookTest;

// A packed look as earlier builds stored it: the same body in a frame of Zstandard's
// default level.
std::string at_default_level(const std::string& packed) {
  const std::string_view frame = std::string_view(packed).substr(1);
  std::string body(ZSTD_getFrameContentSize(frame.data(), frame.size()), '\0');
  body.resize(ZSTD_decompress(body.data(), body.size(), frame.data(), frame.size()));
  std::string repacked(ZSTD_compressBound(body.size()), '\0');
  repacked.resize(ZSTD_compress(repacked.data(), repacked.size(), body.data(), body.size(),
                                ZSTD_CLEVEL_DEFAULT));
  return packed.substr(0, 1) + repacked;
}

TEST_F(LookSignatureTest, AFramedPictureKeepsBothViews) {
  const LookSignature plain = look_of(original_);
  const LookSignature framed = look_of(
      picture("framed.png", {original_.string(), "-bordercolor", "#202020", "-border", "10%"}));
  EXPECT_EQ(plain.views.size(), 1u);
  ASSERT_EQ(framed.views.size(), 2u);
  // The frame alone spoils the comparison of the whole pictures; inside it they agree.
  EXPECT_FALSE(looks_alike(plain, LookSignature{{framed.views[0]}}));
  EXPECT_TRUE(looks_alike(plain, LookSignature{{framed.views[1]}}));
}

// A page keeps the fine detail of its lines, a photo (detail everywhere) none, so that
// photos cost no more than before.
TEST_F(LookSignatureTest, APageKeepsItsFineDetailAPhotoDoesNot) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool fine;
  };
  const Case cases[] = {
      {"a notes page", sorvi::testing::note_page("Door code 4711#"), true},
      {"a chat", sorvi::testing::chat_page(sorvi::testing::chat_messages(3)), true},
      {"a photo", sorvi::testing::photo_like(21, "ellipse 150,120 90,60 0,360"), false},
      {"plasma clouds", {"-seed", "11", "-size", "400x250", "plasma:"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LookSignature look = look_of(picture("picture.png", c.args));
    ASSERT_FALSE(look.views.empty());
    const std::optional<FineDetail>& fine = look.views.front().fine;
    EXPECT_EQ(fine.has_value(), c.fine);
    if (!fine) continue;
    EXPECT_GT(fine->cells.size(), 0u);
    EXPECT_LE(fine->cells.size(), kMostFineCells);
    EXPECT_EQ(fine->levels.size(), fine->cells.size() * kFineCellLevels);
  }
}

// Both stored forms give back the look they hold, the packed one in fewer bytes, and
// repacking a plain look gives what packing it afresh gives.
TEST_F(LookSignatureTest, StoredFormsRoundTrip) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    double largest_share;  // of the plain form's bytes that the packed form may take
  };
  const Case cases[] = {
      {"a photo", sorvi::testing::photo_like(21, "ellipse 150,120 90,60 0,360"), 0.8},
      {"plasma clouds", {"-seed", "11", "-size", "400x250", "plasma:"}, 0.8},
      {"a framed photo", {original_.string(), "-bordercolor", "#202020", "-border", "10%"}, 0.8},
      {"a notes page", sorvi::testing::note_page("Wi-Fi password: 7Hq2-Lx9P-Rb4K"), 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LookSignature look = look_of(picture("picture.png", c.args));
    const std::string packed = encode_look(look);
    const std::string plain = encode_plain_look(look);
    EXPECT_EQ(static_cast<std::uint8_t>(packed[0]), kLookFormat);
    EXPECT_EQ(static_cast<std::uint8_t>(plain[0]), kPlainLookFormat);
    EXPECT_EQ(decode_look(packed), look);
    EXPECT_EQ(decode_look(plain), look);
    EXPECT_EQ(repack_look(plain), packed);
    EXPECT_EQ(decode_look(at_default_level(packed)), look);
    EXPECT_LT(static_cast<double>(packed.size()), c.largest_share * static_cast<double>(plain.size()));
  }
}

// Every level and colour value survives the guesses, the extremes and their wrapping
// differences included.
TEST_F(LookSignatureTest, PackedFormKeepsEveryValue) {
  LookSignature look;
  LookView& view = look.views.emplace_back();
  for (std::size_t i = 0; i < view.grey.size(); ++i) {
    view.grey[i] = static_cast<std::uint8_t>((i * 7919 + (i / 48) * 131) % 256);
  }
  for (std::size_t i = 0; i < view.blue_difference.size(); ++i) {
    view.blue_difference[i] = static_cast<std::int8_t>(i % 2 == 0 ? -128 : 127);
    view.red_difference[i] = static_cast<std::int8_t>(static_cast<int>(i * 37 % 256) - 128);
  }
  look.views.push_back(view);
  look.views.back().grey.fill(255);
  EXPECT_EQ(decode_look(encode_look(look)), look);
}

TEST_F(LookSignatureTest, StoredFormsRefuseOtherBytes) {
  const LookSignature framed = look_of(
      picture("framed.png", {original_.string(), "-bordercolor", "#202020", "-border", "10%"}));
  const LookSignature page =
      look_of(picture("page.png", sorvi::testing::note_page("Wi-Fi password: 7Hq2-Lx9P-Rb4K")));
  ASSERT_TRUE(page.views.front().fine);
  constexpr std::size_t kViewBytes = 48 * 48 + 64 + 64 + 1;
  const std::string bytes = encode_plain_look(framed);
  EXPECT_EQ(bytes.size(), 2u + 2u * kViewBytes);
  const std::string page_bytes = encode_plain_look(page);

  // The page's first view: its fine flag, count and cell numbers follow its colours.
  const std::size_t fine_at = 2 + kViewBytes - 1;
  const std::size_t cells = page.views.front().fine->cells.size();
  ASSERT_GE(cells, 2u);
  const auto with_byte = [](std::string text, std::size_t at, char value) {
    return text.replace(at, 1, 1, value);
  };
  // Looks kept in an earlier form are taken again: format 2 had no fine detail, format 1
  // held 16 x 16 grey levels.
  std::string first_format = std::string("\x01\x01", 2) + std::string(256 + 64 + 64, '\x80');
  std::string second_format = with_byte(bytes, 0, 2).substr(0, 2 + 2 * (kViewBytes - 1));
  std::string no_views = bytes.substr(0, 2);
  no_views[1] = 0;
  std::string three_views = with_byte(bytes + bytes.substr(2, kViewBytes), 1, 3);
  const std::string packed = encode_look(framed);
  for (const std::string& refused :
       {std::string(), bytes.substr(0, 1), bytes.substr(0, bytes.size() - 1), bytes + "x",
        first_format, second_format, no_views, three_views,
        // A fine flag other than 0 and 1, more cells than a view keeps, cells out of
        // order or off the grid, and levels cut short.
        with_byte(page_bytes, fine_at, 2), with_byte(page_bytes, fine_at + 2, '\x7f'),
        with_byte(with_byte(page_bytes, fine_at + 3, '\xff'), fine_at + 4, '\xff'),
        page_bytes.substr(0, fine_at + 5) + page_bytes.substr(fine_at + 3, 2) +
            page_bytes.substr(fine_at + 7),
        page_bytes.substr(0, fine_at + 3 + 2 * cells + 5),
        // Packed: a frame cut short, one with a byte more, and a plain look's bytes
        // behind the packed form's format byte.
        packed.substr(0, packed.size() - 1), packed + "x", packed.substr(0, 1) + bytes}) {
    EXPECT_EQ(decode_look(refused), std::nullopt) << refused.size() << " bytes";
  }
  EXPECT_EQ(repack_look(packed), std::nullopt);
  EXPECT_EQ(repack_look(bytes.substr(0, bytes.size() - 1)), std::nullopt);
}

TEST_F(LookSignatureTest, AThumbnailThatCannotBeReadHasNoLook) {
  write_file(dir_ / "broken.jpg", "not a picture");
  EXPECT_FALSE(look_of_thumbnail(dir_ / "broken.jpg"));
  EXPECT_FALSE(look_of_thumbnail(dir_ / "missing.jpg"));
}

}  // namespace
}  // namespace sorvi::media
