// The second look: copies of a picture look alike, different pictures that a
// difference hash confuses do not.
#include "core/media/look_signature.h"

#include <gtest/gtest.h>

#include "core/media/derivative_cache.h"
#include "core/media/media_fixtures.h"
#include "core/media/picture_decoder.h"

namespace sorvi::media {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class LookSignatureTest : public ::testing::Test {
 protected:
  LookSignatureTest() {
    make_picture(original_, {"-seed", "11", "-size", "400x250", "plasma:", "-quality", "92"});
  }

  // A picture made by `convert ARGS NAME`.
  fs::path picture(const std::string& name, std::vector<std::string> args) {
    make_picture(dir_ / name, std::move(args));
    return dir_ / name;
  }

  // The look of a file as the analysis takes it: from its 512-pixel thumbnail.
  LookSignature look_of(const fs::path& file) {
    Result<Picture> decoded = decode_oriented_image(file);
    EXPECT_TRUE(decoded) << decoded.error().full_text();
    const fs::path thumbs = dir_ / "thumbs";
    const fs::path thumbnail = derivative_cache_path(file, thumbs, kThumbnailSize);
    EXPECT_TRUE(save_derivative(*decoded, thumbnail, thumbs, kThumbnailSize));
    Result<LookSignature> look = look_of_thumbnail(thumbnail);
    EXPECT_TRUE(look) << look.error().full_text();
    return look.value_or(LookSignature{});
  }

  ScratchDir dir_;
  const fs::path original_ = dir_ / "original.jpg";
};

TEST_F(LookSignatureTest, CopiesOfAPictureLookAlike) {
  const std::string original = original_.string();
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"a half-size copy recompressed",
       "small.jpg",
       {original, "-resize", "50%", "-quality", "40"}},
      {"a copy saved as PNG", "copy.png", {original}},
      {"a screenshot in a dark frame",
       "framed.png",
       {original, "-resize", "90%", "-bordercolor", "#202020", "-border", "5%"}},
      {"a screenshot under a title bar",
       "window.png",
       {original, "-resize", "80%", "-background", "#e6e6e6", "-gravity", "north", "-splice",
        "0x40", "-bordercolor", "#e6e6e6", "-border", "12"}},
      {"a copy stored on its side and turned upright by its orientation",
       "turned.jpg",
       {original, "-rotate", "-90"}},
  };
  const LookSignature look = look_of(original_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path copy = picture(c.file, c.args);
    if (c.file == "turned.jpg") {
      run_ok({kExiftool, "-q", "-overwrite_original", "-Orientation#=6", copy.string()});
    }
    const LookSignature copy_look = look_of(copy);
    EXPECT_TRUE(looks_alike(look, copy_look));
    EXPECT_TRUE(looks_alike(copy_look, look));
  }
}

TEST_F(LookSignatureTest, DifferentPicturesDoNotLookAlike) {
  const std::string original = original_.string();
  struct Case {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> second;
  };
  const Case cases[] = {
      {"another picture", {original}, {"-seed", "12", "-size", "400x250", "plasma:"}},
      {"a darker version", {original}, {original, "-modulate", "45"}},
      {"a recoloured version", {original}, {original, "-modulate", "100,100,160"}},
      {"gradients running opposite ways",
       {"-size", "400x250", "gradient:#303030-#b0b0b0"},
       {"-size", "400x250", "gradient:#b0b0b0-#303030"}},
      {"glows of one shape in other colours",
       {"-size", "400x250", "radial-gradient:#ffd0a0-#402010"},
       {"-size", "400x250", "radial-gradient:#a0d0ff-#102040"}},
      {"two dark, nearly flat photos",
       {"-seed", "1", "-size", "400x250", "xc:#141414", "-attenuate", "0.4", "+noise", "Gaussian"},
       {"-seed", "2", "-size", "400x250", "xc:#181818", "-attenuate", "0.4", "+noise", "Gaussian"}},
      // Nothing to compare: a flat picture is not even like itself.
      {"the same flat grey twice",
       {"-size", "400x250", "xc:#808080"},
       {"-size", "400x250", "xc:#808080"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LookSignature first = look_of(picture("first.png", c.first));
    const LookSignature second = look_of(picture("second.png", c.second));
    EXPECT_FALSE(looks_alike(first, second));
    EXPECT_FALSE(looks_alike(second, first));
  }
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

TEST_F(LookSignatureTest, StoredFormRoundTripsAndRefusesOtherBytes) {
  const LookSignature framed = look_of(
      picture("framed.png", {original_.string(), "-bordercolor", "#202020", "-border", "10%"}));
  const std::string bytes = encode_look(framed);
  EXPECT_EQ(bytes.size(), 2u + 2u * (256u + 64u + 64u));
  EXPECT_EQ(decode_look(bytes), framed);

  std::string other_format = bytes;
  other_format[0] = 2;
  std::string no_views = bytes.substr(0, 2);
  no_views[1] = 0;
  std::string three_views = bytes + bytes.substr(2, 384);
  three_views[1] = 3;
  for (const std::string& refused :
       {std::string(), bytes.substr(0, 1), bytes.substr(0, bytes.size() - 1), bytes + "x",
        other_format, no_views, three_views}) {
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
