#pragma once
// Test helper: pictures that share most of what they show and are still different
// pictures, made with ImageMagick `convert`: screenshots of one app (one layout, another
// photo in the card or other lines of text), pictures made on one texture with other
// marks, and colour variants of one design.

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace sorvi::testing {

inline constexpr const char* kFixtureFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// `convert` arguments for a phone screenshot (1080 x 2340) of one app: a status bar, a
// blue bar with the app's title, and a card holding a photo (made from `photo_seed`)
// over the lines of text given, one under the other. Screenshots that differ in either
// share everything else. The photo shows a red disc and, unless `plain_photo`, a dark
// box.
inline std::vector<std::string> app_screen_with_lines(int photo_seed,
                                                      const std::vector<std::string>& lines,
                                                      bool plain_photo = false) {
  const int x = 150 + (photo_seed * 97) % 600;
  const int y = 120 + (photo_seed * 61) % 380;
  // clang-format off
  std::vector<std::string> args = {
      "-size", "1080x2340", "xc:white",
      "-fill", "#f2f2f2", "-draw", "rectangle 0,0 1080,90",
      "-font", kFixtureFont, "-fill", "#333333", "-pointsize", "36",
      "-annotate", "+40+60", "12:30",
      "-fill", "#1a73e8", "-draw", "rectangle 0,90 1080,260",
      "-fill", "white", "-pointsize", "52", "-annotate", "+60+200", "Gallery",
      "-fill", "#eeeeee", "-draw", "roundrectangle 40,320 1040,1180 30,30",
      "(", "-seed", std::to_string(photo_seed), "-size", "960x640", "plasma:fractal",
      "-blur", "0x3",
      "-fill", "#c03040", "-draw", fmt::format("ellipse {},{} 140,90 0,360", x, y)};
  if (!plain_photo) {
    args.insert(args.end(), {"-fill", "#203040", "-draw",
                             fmt::format("rectangle {},{} {},{}", 900 - x, 560 - y / 2,
                                         1060 - x, 660 - y / 2)});
  }
  args.insert(args.end(), {
      ")", "-geometry", "+60+340", "-composite",
      "-fill", "#222222", "-pointsize", "44", "-annotate", "+60+1090", "Holiday pictures",
      "-fill", "#444444", "-pointsize", "40"});
  // clang-format on
  for (std::size_t line = 0; line < lines.size(); ++line) {
    args.insert(args.end(),
                {"-annotate", fmt::format("+60+{}", 1300 + line * 90), " " + lines[line]});
  }
  return args;
}

// The same with ten lines of words chosen by `text_seed`.
inline std::vector<std::string> app_screen(int photo_seed, int text_seed) {
  static constexpr const char* kWords[] = {
      "alpha", "bravo", "charlie", "delta",  "echo",    "foxtrot", "golf",   "hotel",
      "india", "juliet", "kilo",   "lima",   "mike",    "november", "oscar", "papa",
      "quebec", "romeo", "sierra", "tango",  "uniform", "victor",  "whiskey", "yankee"};
  std::uint32_t state = static_cast<std::uint32_t>(text_seed) * 2654435761u + 1;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 16;
  };
  std::vector<std::string> lines;
  for (int line = 0; line < 10; ++line) {
    std::string text;
    for (std::uint32_t words = 3 + next() % 5; words > 0; --words) {
      if (!text.empty()) text += ' ';
      text += kWords[next() % std::size(kWords)];
    }
    lines.push_back(std::move(text));
  }
  return app_screen_with_lines(photo_seed, lines);
}

// `convert` arguments for a picture made on the texture `texture` (a file): a coloured
// disc and a large label, both placed by `mark`, so that each mark is another picture.
inline std::vector<std::string> marked_texture(const std::string& texture, int mark) {
  const int x = 80 + (mark * 137) % 560;
  const int y = 80 + (mark * 83) % 400;
  return {texture,
          "-fill", fmt::format("#{:02x}{:02x}50", (mark * 40) % 256, 255 - (mark * 40) % 256),
          "-draw", fmt::format("circle {},{} {},{}", x, y, x + 70, y),
          "-font", kFixtureFont, "-fill", "white", "-pointsize", "110",
          "-annotate", fmt::format("+{}+{}", (mark * 71) % 480, 180 + (mark * 29) % 380),
          fmt::format("N{}", mark), "-quality", "90"};
}

// `convert` arguments for one colour variant of the grey design `design` (a file): its
// dark levels mapped to `dark`, its light ones to `light`.
inline std::vector<std::string> colour_variant(const std::string& design, const std::string& dark,
                                               const std::string& light) {
  return {design, "-colorspace", "sRGB", "-type", "TrueColor",
          "+level-colors", dark + "," + light, "-quality", "90"};
}

// `convert` arguments for a grey design: soft clouds with a dark disc.
inline std::vector<std::string> grey_design(int seed) {
  return {"-seed", std::to_string(seed), "-size", "1280x800", "plasma:fractal", "-blur", "0x12",
          "-colorspace", "Gray", "-normalize", "-fill", "black", "-draw",
          "circle 400,400 550,400"};
}

// The three variants of one design a wallpaper comes in.
struct ColourVariant {
  const char* name;
  const char* dark;
  const char* light;
};
inline constexpr ColourVariant kColourVariants[] = {
    {"warm", "#3a0800", "#ffc070"},
    {"cold", "#000a30", "#90d0ff"},
    {"radioactive", "#0a2000", "#d0ff20"},
};

}  // namespace sorvi::testing
