// The second look: copies of a picture look alike, different pictures that a
// difference hash confuses do not.
#include "core/media/look_signature.h"

#include <gtest/gtest.h>

#include "core/media/derivative_cache.h"
#include "core/media/media_fixtures.h"
#include "core/media/picture_decoder.h"
#include "testing/photo_edits.h"

namespace sorvi::media {
namespace {

using namespace testing;
using sorvi::testing::photo_edits;
using sorvi::testing::photo_like;
using sorvi::testing::PhotoEdit;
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

// Edits change levels, colours and framing but not what the photo shows; the look goes
// by its structure and lets them all through, while other photos stay apart.
TEST_F(LookSignatureTest, EditedCopiesOfAPhotoLookAlikeOtherPhotosDoNot) {
  const fs::path photo = picture("photo.jpg", photo_like(21, "ellipse 150,120 90,60 0,360"));
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool alike;
  };
  std::vector<Case> cases;
  for (PhotoEdit& edit : photo_edits(photo.string())) {
    cases.push_back({edit.name, std::move(edit.args), true});
  }
  cases.push_back(
      {"another photo made alike", photo_like(22, "ellipse 150,120 90,60 0,360"), false});
  cases.push_back({"another photo, its shapes in other places",
                   {"-seed", "21", "-size", "600x400", "plasma:fractal", "-blur", "0x4", "-flop",
                    "-fill", "#c03040", "-draw", "ellipse 300,300 120,80 0,360", "-blur", "0x1.5"},
                   false});
  cases.push_back(
      {"a soft wallpaper of the photo's colours", {photo.string(), "-blur", "0x60"}, false});
  const LookSignature look = look_of(photo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LookSignature other = look_of(picture("edit.jpg", c.args));
    EXPECT_EQ(looks_alike(look, other), c.alike);
    EXPECT_EQ(looks_alike(other, look), c.alike);
  }
}

// The strict look, for smooth pictures whose hashes are close to every other smooth
// picture's: resized and re-saved copies are the same, anything else is not, however
// alike its shape or colours.
TEST_F(LookSignatureTest, OnlyCopiesOfASmoothPictureAreTheSame) {
  struct Case {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> second;
    bool same;
  };
  const std::vector<std::string> glow = {"-size", "800x500", "radial-gradient:#a0b0ff-#60c040"};
  const std::vector<std::string> dusk = {"-size", "800x500", "gradient:#3050a0-#f0e0c0"};
  const std::vector<std::string> clouds = {"-seed",   "8",     "-size", "800x500",
                                           "plasma:", "-blur", "0x40"};
  auto half_of = [](std::vector<std::string> args) {
    args.insert(args.end(), {"-resize", "50%", "-quality", "60"});
    return args;
  };
  const Case cases[] = {
      {"a half-size copy of a gradient", dusk, half_of(dusk), true},
      {"a half-size copy of a soft wallpaper", clouds, half_of(clouds), true},
      // Its grey levels are all but flat: the colours are what it shows.
      {"a half-size copy of a glow between colours of one brightness", glow, half_of(glow), true},
      {"a gradient between other colours",
       dusk,
       {"-size", "800x500", "gradient:#305090-#f0d0d0"},
       false},
      {"a gradient a little brighter",
       dusk,
       {"-size", "800x500", "gradient:#3858a8-#f8e8c8"},
       false},
      {"another soft wallpaper",
       clouds,
       {"-seed", "9", "-size", "800x500", "plasma:", "-blur", "0x40"},
       false},
      {"the same flat grey twice",
       {"-size", "800x500", "xc:#808080"},
       {"-size", "800x500", "xc:#808080"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LookSignature first = look_of(picture("first.png", c.first));
    const LookSignature second = look_of(picture("second.jpg", c.second));
    EXPECT_EQ(looks_the_same(first, second), c.same);
    EXPECT_EQ(looks_the_same(second, first), c.same);
    // What is the same is alike too.
    if (c.same) {
      EXPECT_TRUE(looks_alike(first, second));
    }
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
