// The second look compared: copies of a picture look alike and are copies, different
// pictures that a difference hash confuses are neither, and pictures that share most of
// what they show (one app's screenshots, one texture, one design in other colours) may
// look alike but are no copies.
#include "core/media/look_comparison.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "core/media/look_fixture.h"
#include "core/media/same_look_floor.h"
#include "testing/look_alikes.h"
#include "testing/photo_edits.h"
#include "testing/screen_pages.h"

namespace sorvi::media {
namespace {

using namespace testing;
using sorvi::testing::photo_edits;
using sorvi::testing::photo_like;
using sorvi::testing::PhotoEdit;
namespace fs = std::filesystem;

// Two pictures, each made by `convert ARGS`, and what a case expects of the pair.
struct PicturePair {
  const char* name;
  std::vector<std::string> first;
  std::vector<std::string> second;
  bool expected;
};

class LookComparisonTest : public LookTest {
 protected:
  // The looks of a pair's two pictures, the first saved as PNG, the second as JPEG.
  std::pair<LookSignature, LookSignature> looks_of(const PicturePair& pair) {
    return {look_of(picture("first.png", pair.first)),
            look_of(picture("second.jpg", pair.second))};
  }
};

TEST_F(LookComparisonTest, CopiesOfAPictureLookAlike) {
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
    EXPECT_TRUE(looks_copies(look, copy_look));
    EXPECT_TRUE(looks_copies(copy_look, look));
  }
}

TEST_F(LookComparisonTest, DifferentPicturesDoNotLookAlike) {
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
    EXPECT_FALSE(looks_copies(first, second));
    EXPECT_FALSE(looks_copies(second, first));
  }
}

// Edits change levels, colours and framing but not what the photo shows; the look goes
// by its structure and lets them all through as copies, while other photos stay apart.
TEST_F(LookComparisonTest, EditedCopiesOfAPhotoLookAlikeOtherPhotosDoNot) {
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
    EXPECT_EQ(looks_copies(look, other), c.alike);
    EXPECT_EQ(looks_copies(other, look), c.alike);
  }
}

// The strict look, for smooth pictures whose hashes are close to every other smooth
// picture's: resized and re-saved copies are the same, anything else is not, however
// alike its shape or colours.
TEST_F(LookComparisonTest, OnlyCopiesOfASmoothPictureAreTheSame) {
  const std::vector<std::string> glow = {"-size", "800x500", "radial-gradient:#a0b0ff-#60c040"};
  const std::vector<std::string> dusk = {"-size", "800x500", "gradient:#3050a0-#f0e0c0"};
  const std::vector<std::string> clouds = {"-seed",   "8",     "-size", "800x500",
                                           "plasma:", "-blur", "0x40"};
  auto half_of = [](std::vector<std::string> args) {
    args.insert(args.end(), {"-resize", "50%", "-quality", "60"});
    return args;
  };
  const PicturePair cases[] = {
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
  for (const PicturePair& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [first, second] = looks_of(c);
    EXPECT_EQ(looks_the_same(first, second), c.expected);
    EXPECT_EQ(looks_the_same(second, first), c.expected);
    // What is the same is alike and a copy too.
    if (c.expected) {
      EXPECT_TRUE(looks_alike(first, second));
      EXPECT_TRUE(looks_copies(first, second));
    }
  }
}

// Two pages of text whose lines have about the same lengths.
const std::vector<std::string> kPageOfWords = {
    "foxtrot alpha bravo papa",           "mike yankee delta lima juliet victor",
    "victor papa foxtrot charlie",        "hotel papa hotel tango",
    "whiskey victor uniform",             "bravo alpha oscar",
    "quebec golf november",               "delta victor mike yankee november",
    "alpha mike quebec sierra",           "india oscar kilo romeo mike delta romeo"};
const std::vector<std::string> kOtherPageOfWords = {
    "victor mike hotel yankee golf juliet oscar", "echo alpha papa bravo yankee",
    "lima mike sierra papa sierra alpha whiskey", "mike mike charlie papa foxtrot hotel kilo",
    "whiskey delta november quebec juliet",       "charlie oscar papa",
    "golf hotel delta india",                     "india yankee november foxtrot whiskey tango",
    "alpha victor foxtrot papa",                  "india alpha alpha sierra golf"};

// Regression: screenshots of one app with another photo in the card or other lines of
// text, pictures made on one texture with other marks, and one wallpaper design in
// warm, cold and radioactive colours all looked alike, and were grouped as duplicates.
TEST_F(LookComparisonTest, PicturesSharingMostOfWhatTheyShowAreNoCopies) {
  using sorvi::testing::app_screen;
  using sorvi::testing::colour_variant;
  using sorvi::testing::kColourVariants;
  const std::string screen = picture("screen.png", app_screen(1, 7)).string();
  const std::string texture =
      picture("texture.png", {"-seed", "77", "-size", "800x600", "plasma:fractal", "-blur", "0x2"})
          .string();
  const std::string design = picture("design.png", sorvi::testing::grey_design(501)).string();
  const auto variant = [&](int k) {
    return colour_variant(design, kColourVariants[k].dark, kColourVariants[k].light);
  };
  const std::string warm = picture("warm.jpg", variant(0)).string();
  const PicturePair cases[] = {
      {"a screenshot with another photo in the card", {screen}, app_screen(2, 7), false},
      {"a screenshot with other lines of text", {screen}, app_screen(1, 8), false},
      {"a screenshot saved smaller as a JPEG",
       {screen},
       {screen, "-resize", "50%", "-quality", "80"},
       true},
      {"a texture with another mark",
       sorvi::testing::marked_texture(texture, 1),
       sorvi::testing::marked_texture(texture, 2),
       false},
      {"a design in cold colours", {warm}, variant(1), false},
      {"a design in radioactive colours", {warm}, variant(2), false},
      {"cold and radioactive", variant(1), variant(2), false},
      {"a design more saturated", {warm}, {warm, "-modulate", "100,130"}, true},
      {"a design turned grey", {warm}, {warm, "-colorspace", "Gray"}, true},
  };
  for (const PicturePair& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [first, second] = looks_of(c);
    EXPECT_EQ(looks_copies(first, second), c.expected);
    EXPECT_EQ(looks_copies(second, first), c.expected);
  }
}

// Regression: two screenshots of one app, the same photo in the card, lines of about the
// same lengths at the same places and only other words on them, were one picture: their
// lines and gaps agree, and only the rows' own detail tells the words apart.
TEST_F(LookComparisonTest, PagesOfOtherWordsOnLinesOfTheSameLengthsAreNoCopies) {
  const LookSignature page = look_of(
      picture("page.png", sorvi::testing::app_screen_with_lines(305, kPageOfWords, true)));
  const LookSignature other = look_of(
      picture("other.png", sorvi::testing::app_screen_with_lines(305, kOtherPageOfWords, true)));
  const LookSignature copy =
      look_of(picture("copy.png", {(dir_ / "page.png").string(), "-resize", "60%"}));
  EXPECT_FALSE(looks_copies(page, other));
  EXPECT_FALSE(looks_copies(other, page));
  EXPECT_TRUE(looks_copies(page, copy));
}

// Regression: pages of one app that differ in one line (a door code, a password), in the
// words of a chat's bubbles, or in the colouring or the clouds of the wallpaper they
// show were one picture to the look, at every similarity, and "Archive the others"
// moved the screenshots out of their folders. A page's re-save and its half-size copy
// are still the page, on the strict look too (a page's difference hash has little
// detail).
TEST_F(LookComparisonTest, PagesThatDifferInWhatAPersonReadsAreNoCopies) {
  using namespace sorvi::testing;
  const std::string design = picture("design.png", grey_design(601)).string();
  const std::string other_design = picture("design2.png", grey_design(602)).string();
  const std::string door = picture("door.png", note_page("Door code 4711#")).string();
  const auto resaved = [](const std::string& file) {
    return std::vector<std::string>{file, "-quality", "85"};
  };
  const auto half = [](const std::string& file) {
    return std::vector<std::string>{file, "-resize", "50%", "-quality", "80"};
  };
  const PicturePair cases[] = {
      {"another door code", {door}, note_page("Door code 8064#"), false},
      {"another password",
       note_page("Wi-Fi password: 7Hq2-Lx9P-Rb4K"),
       note_page("Wi-Fi password: Mv8c-3TzQ-9eWd"),
       false},
      {"a chat with other messages",
       chat_page(chat_messages(1)),
       chat_page(chat_messages(2)),
       false},
      {"a wallpaper in its dark and its teal colouring",
       wallpaper_page(design, kWallpaperColourings[0]),
       wallpaper_page(design, kWallpaperColourings[1]),
       false},
      {"two dark wallpapers",
       wallpaper_page(design, kWallpaperColourings[0]),
       wallpaper_page(other_design, kWallpaperColourings[0]),
       false},
      {"the page re-saved as a JPEG", {door}, resaved(door), true},
      {"the page at half size", {door}, half(door), true},
  };
  for (const PicturePair& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [first, second] = looks_of(c);
    EXPECT_EQ(looks_copies(first, second), c.expected);
    EXPECT_EQ(looks_copies(second, first), c.expected);
    EXPECT_EQ(looks_the_same(first, second), c.expected);
    EXPECT_EQ(looks_the_same(second, first), c.expected);
    // Screenshots taken seconds apart are no burst of one scene either.
    EXPECT_EQ(looks_alike(first, second), c.expected);
  }
}

// A page of minutes: a title and fourteen lines that differ from another meeting's only
// in their numbers, dense enough that the part inside its margins keeps no fine detail.
std::vector<std::string> minutes_page(int meeting) {
  std::vector<std::string> lines;
  for (int line = 0; line < 14; ++line) {
    lines.push_back(fmt::format("Minutes {}: item {} decided on {} points", meeting, line + 1,
                                (meeting * 31 + line * 7) % 97));
  }
  return {"-size", "800x600", "xc:white", "-fill", "black", "-font", "DejaVu-Sans",
          "-pointsize", "26", "-annotate", "+30+50", fmt::format("Meeting notes {}", meeting),
          "-pointsize", "17", "-annotate", "+30+100", fmt::format("{}", fmt::join(lines, "\n"))};
}

// Regression: pages full of text whose words differ were copies of each other, because
// the view inside their margins, too dense with text to keep its fine detail, was
// compared on its coarse grid alone (and the page's look at full thumbnail size lost its
// fine detail altogether): "Archive the others" offered one meeting's minutes as a copy
// of another's, as screenshots both.
TEST_F(LookComparisonTest, PagesDenseWithTextAreCopiesOnlyOfThemselves) {
  const fs::path page = picture("minutes 31.png", minutes_page(31));
  const LookSignature minutes = look_of(page);
  const struct {
    const char* name;
    fs::path other;
    bool expected;
  } cases[] = {
      {"another meeting's minutes", picture("minutes 35.png", minutes_page(35)), false},
      {"the minutes re-saved as a JPEG",
       picture("resaved.jpg", {page.string(), "-quality", "70"}), true},
      {"the minutes at half size",
       picture("half.jpg", {page.string(), "-resize", "50%", "-quality", "80"}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LookSignature other = look_of(c.other);
    EXPECT_EQ(looks_copies(minutes, other), c.expected);
    EXPECT_EQ(looks_copies(other, minutes), c.expected);
    EXPECT_EQ(looks_the_same(minutes, other), c.expected);
    EXPECT_EQ(looks_alike(minutes, other), c.expected);
  }
}

// A sheet of a document as a scanner or a phone's scanning app saves it: forty lines of
// clauses on off-white paper with the grain of a scan (`grain` seeds it), their words
// drawn from `sheet`.
std::vector<std::string> scanned_sheet(int sheet, int grain, int quality = 88) {
  static const char* const kWords[] = {"tenant", "landlord", "premises", "payment",
                                       "deposit", "notice",  "repair",   "garden",
                                       "heating", "water",   "rent",     "keys"};
  std::vector<std::string> lines;
  for (int line = 1; line <= 40; ++line) {
    lines.push_back(fmt::format("{}. The {} shall keep the {} and the {} ({})", line,
                                kWords[(sheet * 7 + line * 3) % 12],
                                kWords[(sheet * 5 + line * 11) % 12],
                                kWords[(sheet * 3 + line * 13) % 12], sheet * 31 + line));
  }
  return {"-size", "1240x1754", "xc:rgb(242,240,233)", "-font", "DejaVu-Serif",
          "-pointsize", "26", "-annotate", "+110+160", fmt::format("{}", fmt::join(lines, "\n")),
          "-seed", std::to_string(grain), "-attenuate", "0.4", "+noise", "Gaussian",
          "-blur", "0x0.6", "-quality", std::to_string(quality)};
}

// Regression: the sheets of a scanned contract were copies of each other, or alike as
// shots of one scene: the scan's grain keeps the paper from being flat, so the looks
// kept no fine detail, and other clauses on lines of one layout averaged to the same
// grey. "Archive the others" offered one page of the contract as a copy of another.
TEST_F(LookComparisonTest, ScannedSheetsAreCopiesOnlyOfThemselves) {
  const fs::path first = picture("sheet 1.jpg", scanned_sheet(1, 1));
  const fs::path again = picture("sheet 1 again.jpg", scanned_sheet(1, 4, 80));
  const fs::path second = picture("sheet 2.jpg", scanned_sheet(2, 2));
  const fs::path third = picture("sheet 3.jpg", scanned_sheet(3, 3));
  const fs::path smaller = picture("smaller.jpg", {first.string(), "-resize", "60%", "-quality", "75"});
  const struct {
    const char* name;
    fs::path a, b;
    bool expected;
  } cases[] = {
      {"the first and the second sheet", first, second, false},
      {"the first and the third sheet", first, third, false},
      {"the first sheet scanned again and the second", again, second, false},
      {"the first sheet and its second scan", first, again, true},
      {"the first sheet and a smaller copy", first, smaller, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LookSignature a = look_of(c.a);
    const LookSignature b = look_of(c.b);
    EXPECT_EQ(looks_copies(a, b), c.expected);
    EXPECT_EQ(looks_copies(b, a), c.expected);
    EXPECT_EQ(looks_alike(a, b), c.expected);
  }
}

TEST_F(LookComparisonTest, OnlyAPictureWithoutColourIsColourless) {
  const std::string photo =
      picture("photo.jpg", photo_like(21, "ellipse 150,120 90,60 0,360")).string();
  EXPECT_FALSE(looks_colourless(prepare_look(look_of(photo))));
  EXPECT_TRUE(
      looks_colourless(prepare_look(look_of(picture("grey.jpg", {photo, "-colorspace", "Gray"})))));
  EXPECT_FALSE(looks_colourless(
      prepare_look(look_of(picture("pale.jpg", {photo, "-modulate", "100,40"})))));
  // A white page with one coloured card has colour, however little of it.
  EXPECT_FALSE(looks_colourless(prepare_look(look_of(picture(
      "card.png", {"-size", "1080x2340", "xc:white", "-fill", "#40b0a0", "-draw",
                   "rectangle 420,900 660,1140"})))));
  EXPECT_FALSE(looks_colourless(PreparedLook{}));
}

// The floor of random views, from smooth fields to noise, against the distances the
// strict look measures, written out plainly: it never exceeds them, so no pair the
// strict look accepts lies beyond it.
TEST(SameLookFloor, NeverExceedsWhatTheStrictLookMeasures) {
  std::mt19937_64 random(31);
  const auto view = [&](double level, double wave, double noise, double tint) {
    std::normal_distribution<double> jitter(0, noise);
    LookView made;
    for (std::uint32_t y = 0; y < kLookDetailSide; ++y) {
      for (std::uint32_t x = 0; x < kLookDetailSide; ++x) {
        const double value = level + wave * std::sin(0.2 * x + 0.1 * y) + jitter(random);
        made.grey[std::size_t{y} * kLookDetailSide + x] =
            static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
      }
    }
    for (std::size_t i = 0; i < made.blue_difference.size(); ++i) {
      made.blue_difference[i] = static_cast<std::int8_t>(std::clamp(std::lround(tint + jitter(random)), -128L, 127L));
      made.red_difference[i] = static_cast<std::int8_t>(std::clamp(std::lround(-tint + jitter(random)), -128L, 127L));
    }
    return prepare_look(LookSignature{{made}});
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const double level = static_cast<double>(random() % 200);
    const double noise = round % 4 == 0 ? 40.0 : 1.0;
    const PreparedLook a = view(level, 10, noise, static_cast<double>(random() % 5));
    const PreparedLook b = view(level + static_cast<double>(random() % 50) / 10.0, 10, noise,
                                static_cast<double>(random() % 5));
    const PreparedView& va = a.views.front();
    const PreparedView& vb = b.views.front();
    double grey = 0;
    for (std::size_t i = 0; i < va.coarse.cells.size(); ++i) {
      grey += std::fabs(va.coarse.cells[i] - vb.coarse.cells[i]);
    }
    grey /= static_cast<double>(va.coarse.cells.size());
    double colour = 0;
    for (std::size_t i = 0; i < va.view.blue_difference.size(); ++i) {
      colour += std::hypot(va.view.blue_difference[i] - vb.view.blue_difference[i],
                           va.view.red_difference[i] - vb.view.red_difference[i]);
    }
    colour /= static_cast<double>(va.view.blue_difference.size());
    const double floor = same_look_floor(va.blocks, vb.blocks);
    EXPECT_LE(floor, std::max(grey / kSameGreyDistance, colour / kSameColourDistance) + 1e-5);
    if (looks_the_same(a, b)) {
      EXPECT_LE(floor, kSameFloorLimit);
    }
  }
}

}  // namespace
}  // namespace sorvi::media
