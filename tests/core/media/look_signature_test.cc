// The second look taken: its views and its stored form.
#include "core/media/look_signature.h"

#include <gtest/gtest.h>

#include "core/media/look_comparison.h"
#include "core/media/look_fixture.h"

namespace sorvi::media {
namespace {

using namespace testing;

using LookSignatureTest = LookTest;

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

TEST_F(LookSignatureTest, StoredFormRoundTripsAndRefusesOtherBytes) {
  const LookSignature framed = look_of(
      picture("framed.png", {original_.string(), "-bordercolor", "#202020", "-border", "10%"}));
  const std::string bytes = encode_look(framed);
  constexpr std::size_t kViewBytes = 48 * 48 + 64 + 64;
  EXPECT_EQ(bytes.size(), 2u + 2u * kViewBytes);
  EXPECT_EQ(decode_look(bytes), framed);

  // A look kept in the first format (16 x 16 grey levels) is taken again.
  std::string first_format = std::string("\x01\x01", 2) + std::string(256 + 64 + 64, '\x80');
  std::string other_format = bytes;
  other_format[0] = 3;
  std::string no_views = bytes.substr(0, 2);
  no_views[1] = 0;
  std::string three_views = bytes + bytes.substr(2, kViewBytes);
  three_views[1] = 3;
  for (const std::string& refused :
       {std::string(), bytes.substr(0, 1), bytes.substr(0, bytes.size() - 1), bytes + "x",
        first_format, other_format, no_views, three_views}) {
    EXPECT_EQ(decode_look(refused), std::nullopt) << refused.size() << " bytes";
  }
}

TEST_F(LookSignatureTest, AThumbnailThatCannotBeReadHasNoLook) {
  write_file(dir_ / "broken.jpg", "not a picture");
  EXPECT_FALSE(look_of_thumbnail(dir_ / "broken.jpg"));
  EXPECT_FALSE(look_of_thumbnail(dir_ / "missing.jpg"));
}

}  // namespace
}  // namespace sorvi::media
